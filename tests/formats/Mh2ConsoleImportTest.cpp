// Import into Manhunt 2 console dictionaries: files made by the test writers,
// converted to TXD, edited or not, written back and converted again.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

#include "core/FileStream.h"
#include "formats/Formats.h"
#include "formats/Import.h"
#include "formats/manhunt2/Mh2InStream.h"
#include "formats/manhunt2/Ps2PspWriter.h"
#include "formats/manhunt2/Tcdt.h"
#include "formats/manhunt2/WiiWriter.h"
#include "rw/TextureDictionary.h"
#include "tests/support/Failure.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/StoriesWriter.h"
#include "tests/support/TxdBytes.h"

using namespace korvel_test;

namespace {

std::vector<TxdTexture> texturesOf(const std::string& txdPath)
{
    std::vector<TxdTexture> textures;
    const auto dictionary = readTxdFile(txdPath.c_str());
    for (const RwTextureNativeSection& native : *dictionary) {
        TxdTexture texture{native.name.c_str(), native.width, native.height, native.dxtVersion,
                           native.hasAlpha != 0, {}};
        native.levels.forEachLevel(
            [&](const uint8_t* bytes, unsigned size) { texture.levels.emplace_back(bytes, bytes + size); });
        textures.push_back(texture);
    }
    return textures;
}

// The TXD textures a game file converts to.
std::vector<TxdTexture> convert(const Bytes& game, Mh2Platform platform = Mh2Platform::automatic)
{
    TempDir dir;
    writeFile(dir.file("game.tex"), game);
    RsString baseName;
    RsFileInStream file(baseName, dir.file("game.tex").c_str());
    ReadOptions options;
    options.manhunt2Platform = platform;
    convertToTxd(InputFormat::manhunt2, file, baseName, dir.path().c_str(), options);
    return texturesOf(dir.file("game.txd"));
}

// The game file with `textures` imported.
Bytes import(const Bytes& game, const std::vector<TxdTexture>& textures,
             Mh2Platform platform = Mh2Platform::automatic)
{
    TempDir dir;
    writeFile(dir.file("game.tex"), game);
    writeFile(dir.file("edit.txd"), txdBytes(textures));
    GameFileImport imported(dir.file("game.tex").c_str(), {dir.file("edit.txd").c_str()}, platform);
    imported.write(dir.file("out.tex").c_str());
    return readFile(dir.file("out.tex"));
}

// A 32-bit TXD texture (blue, green, red, alpha) of `levels` levels whose
// pixels take one of `colours` values (0: any).
TxdTexture picture(const std::string& name, uint16_t w, uint16_t h, unsigned levels, unsigned colours,
                   unsigned seed, bool alpha = true)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> table(colours ? colours : 1);
    for (uint32_t& c : table)
        c = random() | (alpha ? 0u : 0xFF000000u);
    TxdTexture texture{name, w, h, 0, true, {}};
    for (unsigned i = 0; i < levels; ++i) {
        Bytes level(size_t(std::max(1, w >> i)) * std::max(1, h >> i) * 4);
        for (size_t p = 0; p < level.size(); p += 4) {
            uint32_t c = colours ? table[random() % colours] : random();
            if (!alpha)
                c |= 0xFF000000u;
            for (int k = 0; k < 4; ++k)
                level[p + k] = static_cast<uint8_t>(c >> (8 * k));
        }
        texture.levels.push_back(level);
    }
    return texture;
}

// The largest difference of any channel between two 32-bit levels, and the mean one.
void compareLevels(const Bytes& a, const Bytes& b, int& largest, double& mean)
{
    largest = 0;
    mean = 0;
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        largest = std::max(largest, d);
        mean += d;
    }
    mean /= double(a.size());
}

Bytes plainOf(const Bytes& file)
{
    BufferStream stream(static_cast<unsigned>(file.size()), file.data());
    Mh2InStream envelope(stream);
    BufferStream& plain = envelope.decompressedData() ? *envelope.decompressedData() : stream;
    return Bytes(plain.bytes(), plain.bytes() + plain.count);
}

// Byte 92 of each PS2/PSP record, the level count, in list order.
std::vector<unsigned> levelFields(const Bytes& plain)
{
    BufferStream stream(static_cast<unsigned>(plain.size()), plain.data());
    Tcdt tcdt;
    tcdt.load(stream);
    std::vector<unsigned> fields;
    for (unsigned i = 0; i < tcdt.count; ++i)
        fields.push_back(plain[tcdt.recordOffsets.data[i] + 92]);
    return fields;
}

struct ConsoleCase {
    const char* name;
    Bytes file;
    Mh2Platform platform;
};

std::vector<ConsoleCase> consoleCases()
{
    std::vector<Mh2ConsoleTexture> ps2Repeated = ps2SampleTextures();
    ps2Repeated.push_back(mh2PaletteTexture("WALL_brick", 64, 64, 4, 4, 3, Mh2Console::ps2, 61));
    std::vector<WiiTexture> wiiRepeated = wiiSampleTextures();
    wiiRepeated.push_back(wiiRepeated[0]);
    wiiRepeated.back().colour = cmprImage(8, 4, 1, 62, nullptr);
    return {
        {"ps2 z2hm", ps2Sample(), Mh2Platform::automatic},
        {"ps2 plain, repeated names", writeMh2Console(ps2Repeated, Mh2Console::ps2), Mh2Platform::automatic},
        {"psp z2hm", pspSample(), Mh2Platform::automatic},
        {"psp plain, laid out backwards", writeMh2Console(pspSampleTextures(), Mh2Console::psp, true),
         Mh2Platform::psp},
        {"wii mh2z", wiiSample(), Mh2Platform::automatic},
        {"wii plain, repeated names, count little-endian", writeWii(wiiRepeated, false, nullptr, true),
         Mh2Platform::wii},
    };
}

} // namespace

// The unchanged conversion imports as the file itself, and the writers given
// no replacement lay every dictionary out again byte for byte.
TEST(Mh2ConsoleImport, UnchangedFilesComeBackByteForByte)
{
    for (const ConsoleCase& c : consoleCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(import(c.file, convert(c.file, c.platform), c.platform) == c.file);

        const Bytes plain = plainOf(c.file);
        BufferStream stream(static_cast<unsigned>(plain.size()), plain.data());
        Tcdt tcdt;
        tcdt.load(stream, c.platform);
        const std::vector<const RwTextureNativeSection*> none(tcdt.count, nullptr);
        BufferStream rewritten;
        if (tcdt.platform == Mh2Platform::wii)
            rewriteTdct(rewritten, stream, tcdt, none);
        else
            rewritePs2Psp(rewritten, stream, tcdt, none, tcdt.platform == Mh2Platform::ps2);
        EXPECT_TRUE(Bytes(rewritten.bytes(), rewritten.bytes() + rewritten.count) == plain);
    }
}

// CMPR and DXT1 are the same blocks in another order: blocks edited as DXT1
// come back exactly, and the first conversion imported again restores the
// file byte for byte (tile padding included).
TEST(Mh2ConsoleImport, WiiCmprMovesBlocksBothWays)
{
    const Bytes game = wiiSamplePlain();
    const std::vector<TxdTexture> converted = convert(game);
    ASSERT_EQ(converted[0].dxtVersion, 1);
    std::vector<TxdTexture> edited = {converted[0]};
    std::mt19937 random(5);
    for (Bytes& level : edited[0].levels)
        for (size_t i = 0; i < level.size(); i += 3)
            level[i] = static_cast<uint8_t>(random());
    const Bytes imported = import(game, edited);
    EXPECT_NE(imported, game);
    std::vector<TxdTexture> back = convert(imported);
    EXPECT_TRUE(back[0].levels == edited[0].levels);
    EXPECT_TRUE(back[1].levels == converted[1].levels && back[2].levels == converted[2].levels);
    EXPECT_TRUE(import(imported, {converted[0]}) == game);

    // In the envelope: written as "MH2Z", its size big-endian.
    const Bytes compressed = import(wiiSample(), edited);
    ASSERT_GT(compressed.size(), 8u);
    EXPECT_EQ(std::memcmp(compressed.data(), "MH2Z", 4), 0);
    EXPECT_EQ(uint32_t(compressed[4] << 24 | compressed[5] << 16 | compressed[6] << 8 | compressed[7]),
              imported.size());
    EXPECT_TRUE(convert(compressed)[0].levels == edited[0].levels);
}

// A texture that is not DXT1 is encoded into the original's GX formats: the
// values each format holds come back exactly; CMPR with an IA8 alpha image
// keeps the alpha exactly and the colour within DXT1's error.
TEST(Mh2ConsoleImport, WiiEncodesTheOriginalFormats)
{
    struct Case {
        GxFormat format;
        uint16_t width, height;
        unsigned levels;
    };
    const Case cases[] = {
        {GxFormat::i4, 16, 8, 2}, {GxFormat::i8, 8, 8, 1},      {GxFormat::ia4, 8, 16, 2},
        {GxFormat::ia8, 4, 4, 1}, {GxFormat::rgb565, 8, 8, 2}, {GxFormat::rgb5a3, 16, 16, 3},
        {GxFormat::rgba8, 8, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.format));
        WiiTexture texture;
        texture.name = "t";
        texture.colour = gxImage(c.format, 4, 4, 1, 70, nullptr);
        const Bytes game = writeWii({texture});
        // Values the format holds: the decode of the same format's encoding.
        std::vector<Bytes> pixels;
        gxImage(c.format, c.width, c.height, c.levels, 71, &pixels);
        TxdTexture replacement{"T", c.width, c.height, 0, true, {}};
        for (unsigned i = 0; i < c.levels; ++i)
            replacement.levels.push_back(gxExpected(c.format, pixels[i], std::max(1, c.width >> i),
                                                    std::max(1, c.height >> i)));
        const std::vector<TxdTexture> back = convert(import(game, {replacement}));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].width, c.width);
        EXPECT_EQ(back[0].height, c.height);
        EXPECT_TRUE(back[0].levels == replacement.levels);
    }

    // fence_alpha: CMPR and IA8, now 32 x 16 of three levels.
    const Bytes game = wiiSamplePlain();
    const TxdTexture translucent = picture("fence_alpha", 32, 16, 3, 0, 72);
    const std::vector<TxdTexture> back = convert(import(game, {translucent}));
    ASSERT_EQ(back[1].levels.size(), 3u);
    EXPECT_EQ(back[1].dxtVersion, 0);
    for (unsigned i = 0; i < 3; ++i) {
        const Bytes& got = back[1].levels[i];
        const Bytes& want = translucent.levels[i];
        ASSERT_EQ(got.size(), want.size());
        for (size_t p = 3; p < got.size(); p += 4)
            ASSERT_EQ(got[p], want[p]) << "level " << i << " pixel " << p / 4;
    }
}

namespace {

// A picture whose alpha is 0 or 255 (which both consoles' alpha scales hold)
// where `exactAlpha`, else any.
TxdTexture consolePicture(const std::string& name, uint16_t w, uint16_t h, unsigned levels, unsigned colours,
                          unsigned seed)
{
    TxdTexture texture = picture(name, w, h, levels, colours, seed);
    for (Bytes& level : texture.levels)
        for (size_t p = 3; p < level.size(); p += 4)
            level[p] = level[p] & 0x80 ? 255 : 0;
    return texture;
}

} // namespace

// Every texture of the PS2 and PSP samples replaced by a picture of its size
// and levels: palette textures whose colours fit their palette, and 32-bit
// ones, read back exactly; many colours come back close.
TEST(Mh2ConsoleImport, Ps2PspEditsReadBack)
{
    for (const ConsoleCase& c : {consoleCases()[0], consoleCases()[2]}) {
        SCOPED_TRACE(c.name);
        const std::vector<TxdTexture> converted = convert(c.file);
        // Every level the record counts, the PS2 4-bit chain's short tail
        // included, which the conversion leaves out: levels a replacement
        // lacks are filtered down and would add colours to the palette.
        const std::vector<unsigned> recordLevels = levelFields(plainOf(c.file));
        std::vector<TxdTexture> edited;
        for (size_t i = 0; i < converted.size(); ++i) {
            const TxdTexture& t = converted[i];
            // The samples' palette textures are 4-bit when their name says
            // grate or fence; a 4-bit palette holds 16 colours.
            const bool four = t.name == "grate" || t.name == "fence";
            edited.push_back(consolePicture(t.name, t.width, t.height, recordLevels[i],
                                            t.name == "blood" ? 0 : four ? 16 : 200, static_cast<unsigned>(80 + i)));
        }
        const Bytes imported = import(c.file, edited);
        // Every record keeps its level count, the PS2 4-bit chain's short
        // tail (which the conversion leaves out) included.
        EXPECT_EQ(levelFields(plainOf(imported)), levelFields(plainOf(c.file)));
        const std::vector<TxdTexture> back = convert(imported);
        ASSERT_EQ(back.size(), edited.size());
        for (size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(edited[i].name);
            ASSERT_EQ(back[i].levels.size(), converted[i].levels.size());
            EXPECT_TRUE(std::equal(back[i].levels.begin(), back[i].levels.end(), edited[i].levels.begin()));
        }

        // Far more colours than 256: quantised, close to the picture.
        std::vector<TxdTexture> noisy = {consolePicture("wall_brick", converted[0].width, converted[0].height, 1,
                                                        0, 90)};
        for (Bytes& level : noisy[0].levels)
            for (size_t p = 0; p < level.size(); p += 4) {
                // A smooth gradient: a palette of 256 follows it closely.
                const size_t k = p / 4;
                level[p] = static_cast<uint8_t>(k * 7);
                level[p + 1] = static_cast<uint8_t>(k * 3);
                level[p + 2] = static_cast<uint8_t>(255 - k);
                level[p + 3] = 255;
            }
        const std::vector<TxdTexture> quantised = convert(import(c.file, noisy));
        int largest = 0;
        double mean = 0;
        compareLevels(quantised[0].levels[0], noisy[0].levels[0], largest, mean);
        EXPECT_LT(mean, 4.0);
    }
}

// A new size takes the record's level count as far as the size allows, and
// PS2 swizzle bits by the size; sizes a console can't store fail, naming the
// texture and the limit.
TEST(Mh2ConsoleImport, Ps2PspNewSizesAndLimits)
{
    // PS2 "grate": 4-bit, 32 x 16, three levels. Now 64 x 64 of one level:
    // the other two are filtered down, and their blends share the palette,
    // so level 0 comes back close rather than exact.
    // Opaque: a quantiser may give transparent pixels any colour.
    TxdTexture larger = consolePicture("grate", 64, 64, 1, 16, 91);
    for (size_t p = 3; p < larger.levels[0].size(); p += 4)
        larger.levels[0][p] = 255;
    const std::vector<TxdTexture> back = convert(import(ps2Sample(), {larger}));
    ASSERT_EQ(back[1].width, 64);
    ASSERT_EQ(back[1].levels.size(), 3u);
    int largest = 0;
    double mean = 0;
    compareLevels(back[1].levels[0], larger.levels[0], largest, mean);
    EXPECT_LT(mean, 12.0) << largest;
    // PSP "fence" 64 x 8 now 16 x 32.
    const TxdTexture taller = consolePicture("fence", 16, 32, 1, 16, 92);
    const std::vector<TxdTexture> pspBack = convert(import(pspSample(), {taller}));
    ASSERT_EQ(pspBack[2].height, 32);
    EXPECT_TRUE(pspBack[2].levels[0] == taller.levels[0]);

    struct Case {
        const char* name;
        Bytes game;
        TxdTexture texture;
        const char* message;
    };
    const Case cases[] = {
        {"psp over 1024", pspSample(), consolePicture("fence", 2048, 8, 1, 4, 93),
         "the texture fence is 2048 x 8 pixels: the PSP holds sides of at most 1024"},
        {"ps2 swizzled, not powers of two", ps2Sample(), consolePicture("wall_brick", 24, 24, 1, 4, 94),
         "the texture wall_brick is 24 x 24 pixels: a swizzled PS2 texture needs sides that are powers of two"},
        // The PS2's texture unit addresses no more than 1024 either.
        {"ps2 over 1024", ps2Sample(), consolePicture("sign", 16, 2048, 1, 4, 95),
         "the texture sign is 16 x 2048 pixels: the PS2 holds sides of at most 1024"},
        // 64 pixels of 4 bits are two tiles wide: 6 rows fill no tile row.
        {"psp height no tile row holds", pspSample(), consolePicture("fence", 64, 6, 1, 4, 96),
         "the texture fence is 64 x 6 pixels: the PSP stores 4-bit textures in tiles of 8 rows, so it takes heights "
         "that are multiples of 8 (8, 16, 24, ... 1024), or any height for textures at most 32 pixels wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(failureOf([&] { import(c.game, {c.texture}); }).find(c.message), std::string::npos)
            << failureOf([&] { import(c.game, {c.texture}); });
    }
    // One tile wide, any height is stored.
    const TxdTexture narrow = consolePicture("fence", 32, 6, 1, 4, 97);
    EXPECT_EQ(convert(import(pspSample(), {narrow}))[2].height, 6);
}

// A picture of a size the console can't store fails naming the picture too,
// before anything is written.
TEST(Mh2ConsoleImport, SizeFailuresNamePicture)
{
    PngOptions named;
    named.textureName = "fence";
    std::vector<ReplacementFile> files(1);
    files[0].path = "edits/fence.png";
    const Bytes png = pngFile(128, 6, gradientPicture(128, 6, 5, true), named);
    files[0].bytes = BufferStream(static_cast<unsigned>(png.size()), png.data());
    const Bytes game = pspSample();
    EXPECT_EQ(failureOf([&] {
                  GameFileImport("psp.tex", game.data(), static_cast<unsigned>(game.size()), files, ImportOptions());
              }),
              "edits/fence.png: the texture fence is 128 x 6 pixels: the PSP stores 4-bit textures in tiles of 8 "
              "rows, so it takes heights that are multiples of 8 (8, 16, 24, ... 1024), or any height for textures "
              "at most 32 pixels wide");

    // The Wii's limit fails as the picture is paired, before any texture is
    // encoded or told done.
    named.textureName = "wall_brick";
    files[0].path = "edits/wall_brick.png";
    const Bytes wide = pngFile(2048, 16, gradientPicture(2048, 16, 5, true), named);
    files[0].bytes = BufferStream(static_cast<unsigned>(wide.size()), wide.data());
    const Bytes wii = wiiSamplePlain();
    unsigned told = 0;
    ImportOptions counted;
    counted.textureDone = [&](const WrittenTexture&) { ++told; };
    EXPECT_EQ(failureOf([&] {
                  GameFileImport("wii.tex", wii.data(), static_cast<unsigned>(wii.size()), files, counted);
              }),
              "edits/wall_brick.png: the texture wall_brick is 2048 x 16 pixels: a Wii TPL holds sides of at most "
              "1024");
    EXPECT_EQ(told, 0u);
}

namespace {

struct PictureImport {
    Bytes file;
    std::vector<WrittenTexture> written;
};

// `game` with one PNG picture of the texture `name` imported.
PictureImport importPicture(const Bytes& game, const std::string& name, unsigned width, unsigned height,
                            const Bytes& rgba, const ImportOptions& options = {})
{
    PngOptions named;
    named.textureName = name;
    const Bytes png = pngFile(width, height, rgba, named);
    std::vector<ReplacementFile> files(1);
    files[0].path = (name + ".png").c_str();
    files[0].bytes = BufferStream(static_cast<unsigned>(png.size()), png.data());
    GameFileImport import("wii.tex", game.data(), static_cast<unsigned>(game.size()), files, options);
    BufferStream out(1 << 20);
    import.write(out);
    return {Bytes(out.bytes(), out.bytes() + out.tell()), import.textures()};
}

// The form each texture of a plain Wii dictionary is stored in.
std::vector<std::string> wiiForms(const Bytes& plain)
{
    Tcdt tcdt;
    BufferStream in(static_cast<unsigned>(plain.size()), plain.data());
    tcdt.load(in);
    std::vector<std::string> forms;
    for (const Mh2Texture& texture : tcdt)
        forms.push_back(texture.wiiForm.c_str());
    return forms;
}

// RGBA pixels whose alpha is 255 and, on every third pixel, `clear`.
Bytes withAlpha(unsigned width, unsigned height, uint8_t clear)
{
    Bytes rgba = gradientPicture(width, height, 9, true);
    for (size_t i = 0; i < size_t(width) * height; i += 3)
        rgba[4 * i + 3] = clear;
    return rgba;
}

} // namespace

// A picture with alpha for a Wii CMPR texture without an alpha image gets
// one (IA8), as the game stores its translucent textures, and says so; with
// --format the texture takes the GX format asked for.
TEST(Mh2ConsoleImport, WiiPicturesTakeTheFormTheirAlphaNeeds)
{
    const Bytes game = wiiSamplePlain();
    ASSERT_EQ(wiiForms(game)[0], "CMPR");
    struct Case {
        const char* name;
        uint8_t clear; // the alpha of every third pixel
        std::optional<PixelFormat> format;
        const char* form; // the form written, "" for the one it had
    };
    const Case cases[] = {
        {"translucent", 128, std::nullopt, "CMPR with an IA8 alpha image"},
        {"cut-out", 0, std::nullopt, "CMPR with an IA8 alpha image"},
        {"opaque", 255, std::nullopt, ""},
        {"argb asked", 128, PixelFormat::a8r8g8b8, "RGBA8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportOptions options;
        options.format = c.format;
        const Bytes rgba = withAlpha(16, 16, c.clear);
        const PictureImport imported = importPicture(game, "wall_brick", 16, 16, rgba, options);
        ASSERT_EQ(imported.written.size(), 1u);
        EXPECT_STREQ(imported.written[0].newForm.c_str(), c.form);
        EXPECT_EQ(wiiForms(imported.file)[0], *c.form ? c.form : "CMPR");
        const TxdTexture back = convert(imported.file)[0];
        EXPECT_EQ(back.hasAlpha, c.clear != 255);
        // CMPR alone converts to DXT1 blocks.
        EXPECT_EQ(back.dxtVersion, c.clear == 255 ? 1 : 0);
        if (back.dxtVersion != 0)
            continue;
        // IA8 and RGBA8 keep alpha exactly; blue, green, red, alpha order.
        for (size_t p = 0; p < size_t(16) * 16; ++p)
            ASSERT_EQ(back.levels[0][4 * p + 3], rgba[4 * p + 3]) << "pixel " << p;
    }
}

// Wii messages name the texture's GX format; a --format a platform can't
// store fails before anything is read, naming what that platform takes.
TEST(Mh2ConsoleImport, FormatsNamedAndRefusedAsThePlatformStoresThem)
{
    const Bytes wii = wiiSamplePlain();
    ImportOptions dxt1;
    dxt1.format = PixelFormat::dxt1;
    EXPECT_EQ(failureOf([&] { importPicture(wii, "wall_brick", 16, 16, withAlpha(16, 16, 128), dxt1); }),
              "wall_brick.png has translucent pixels, which the CMPR texture wall_brick can't hold alone (its alpha "
              "is 0 or 255): import it without --format, which adds an IA8 alpha image, or make every alpha 0 or "
              "255");
    EXPECT_EQ(failureOf([&] { importPicture(wii, "wall_brick", 24, 16, withAlpha(24, 16, 255)); }),
              "wall_brick.png is 24 x 16 pixels: the CMPR texture wall_brick needs sides that are powers of two "
              "(such as 256 x 128)");

    struct Case {
        const char* name;
        Bytes game;
        PixelFormat format;
        const char* message;
    };
    const Case cases[] = {
        {"wii", wii, PixelFormat::dxt5,
         "--format dxt5: wii.tex is a Manhunt 2 Wii file, which takes --format dxt1 (CMPR) and argb (RGBA8; pal8 "
         "and pal4 as argb); without --format each texture keeps its form, and a translucent picture for a CMPR "
         "texture gets an IA8 alpha image: nothing was written"},
        {"pc", writePcTcdt({makeMh2Texture("t", 8, 8, Mh2Format::dxt1, 1, 1)}), PixelFormat::r5g6b5,
         "--format 565: wii.tex is a Manhunt 2 PC file, which takes --format dxt1, dxt3, dxt5 and argb (pal8 and "
         "pal4 as argb): nothing was written"},
        {"ps2", ps2SamplePlain(), PixelFormat::dxt1,
         "--format dxt1: wii.tex is a Manhunt 2 PS2 file, which stores each texture in the form it has (a 4- or "
         "8-bit palette, or 32-bit pixels) and takes no --format: nothing was written"},
        {"psp", pspSamplePlain(), PixelFormat::a8r8g8b8,
         "--format argb: wii.tex is a Manhunt 2 PSP file, which stores each texture in the form it has (a 4- or "
         "8-bit palette, or 32-bit pixels) and takes no --format: nothing was written"},
        {"stories", writeChk(chkSample()), PixelFormat::dxt5,
         "--format dxt5: wii.tex is a Stories file, which stores each texture in the form it has (a 4- or 8-bit "
         "palette, or 32-bit pixels) and takes no --format: nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportOptions options;
        options.format = c.format;
        // The picture names no texture: the option fails first.
        EXPECT_EQ(failureOf([&] { importPicture(c.game, "none", 4, 4, withAlpha(4, 4, 255), options); }), c.message);
    }
}
