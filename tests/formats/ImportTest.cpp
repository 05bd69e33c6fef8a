// Import and pack through the library: game files made by the test writers,
// converted to TXD, edited or not, written back and converted again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "formats/Formats.h"
#include "core/FileStream.h"
#include "formats/Import.h"
#include "formats/bully/Nft.h"
#include "formats/bully/NftWriter.h"
#include "formats/manhunt2/Mh2InStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "formats/manhunt2/TcdtWriter.h"
#include "rw/TextureDictionary.h"
#include "tests/support/Failure.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/TxdBytes.h"
#include "tests/support/ZlibReference.h"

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

// Converts the game file at `path` and returns the TXD's path.
std::string convertFile(const std::string& path, InputFormat format, const TempDir& dir)
{
    RsString baseName;
    RsFileInStream file(baseName, path.c_str());
    convertToTxd(format, file, baseName, dir.path().c_str(), ReadOptions());
    return dir.file(std::string(baseName.c_str()) + ".txd");
}

uint64_t levelSize(unsigned dxtVersion, unsigned w, unsigned h)
{
    if (dxtVersion == 0)
        return uint64_t(w) * h * 4;
    return uint64_t((w + 3) / 4) * ((h + 3) / 4) * (dxtVersion == 1 ? 8 : 16);
}

// A texture of random bytes (any bytes are valid DXT blocks) with the given
// format, size and level count; 32-bit textures have alpha.
TxdTexture randomTexture(const std::string& name, unsigned dxtVersion, uint16_t w, uint16_t h, unsigned levels,
                         unsigned seed)
{
    std::mt19937 random(seed);
    TxdTexture texture{name, w, h, static_cast<uint8_t>(dxtVersion), dxtVersion != 1, {}};
    for (unsigned i = 0; i < levels; ++i) {
        Bytes level(levelSize(dxtVersion, std::max(1, w >> i), std::max(1, h >> i)));
        for (uint8_t& b : level)
            b = static_cast<uint8_t>(random());
        texture.levels.push_back(level);
    }
    return texture;
}

void expectSameTextures(const std::vector<TxdTexture>& actual, const std::vector<TxdTexture>& expected,
                        bool alphaOf32Bit)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].width, expected[i].width);
        EXPECT_EQ(actual[i].height, expected[i].height);
        EXPECT_EQ(actual[i].dxtVersion, expected[i].dxtVersion);
        if (expected[i].dxtVersion != 0 || alphaOf32Bit) {
            EXPECT_EQ(actual[i].hasAlpha, expected[i].hasAlpha);
        }
        EXPECT_TRUE(actual[i].levels == expected[i].levels);
    }
}

std::vector<Mh2TextureSource> mh2Textures()
{
    return {
        makeMh2Texture("Wall", 64, 64, Mh2Format::dxt1, fullMipCount(64, 64), 1),
        makeMh2Texture("fence", 32, 16, Mh2Format::dxt3, fullMipCount(32, 16), 2),
        makeMh2Texture("blood", 16, 16, Mh2Format::dxt5, 3, 3),
        makeMh2Texture("hud", 16, 8, Mh2Format::bgra32, 1, 4),
        makeMh2Texture("wall", 8, 8, Mh2Format::dxt1, 4, 5), // a second name "wall", other case
    };
}

Bytes bullyFile(bool bigEndian, bool crlf)
{
    NifWriter nif(bigEndian, crlf);
    nif.addUnrelatedBlocks();
    nif.addTexture("textures\\Wall.dds", nifDxtImage(nifDxt1, 64, 64, 7, 1));
    nif.addTexture("fence.dds", nifDxtImage(nifDxt3, 32, 16, 3, 2));
    nif.addTexture("blood.dds", nifDxtImage(nifDxt5, 16, 16, 5, 3));
    nif.addTexture("hud.tga", nifTrueColourImage(nifRgba, 16, 8, 2, 4));
    nif.addTexture("sky.tga", nifTrueColourImage(nifRgb, 8, 8, 1, 5));
    std::vector<NifColour> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back(
            {static_cast<uint8_t>(i), 40, static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i < 8 ? 99 : 255)});
    const unsigned palette = nif.addPalette(colours);
    Bytes indices(nifIndexedByteCount(16, 16, 2));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i % 16);
    nif.addTexture("sign.tga", nifIndexedImage(indices, 16, 16, 2, palette));
    nif.addUnrelatedBlocks();
    return nif.bytes();
}

std::vector<Mh2TextureSource> largeMh2Textures()
{
    std::vector<Mh2TextureSource> textures = mh2Textures();
    textures.push_back(makeMh2Texture("sky", 512, 512, Mh2Format::bgra32, 1, 6));
    return textures;
}

struct GameCase {
    const char* name;
    InputFormat format;
    Bytes file;
};

std::vector<GameCase> gameCases()
{
    Mh2PcLayout recordsFirst;
    recordsFirst.recordsFirst = true;
    recordsFirst.headerEntriesLast = true;
    return {
        {"manhunt2 pc", InputFormat::manhunt2, writePcTcdt(mh2Textures())},
        {"manhunt2 pc z2hm", InputFormat::manhunt2, compressZ2hm(writePcTcdt(mh2Textures()))},
        // Written back, its dictionary is compressed in pieces.
        {"manhunt2 pc z2hm over a mebibyte", InputFormat::manhunt2, compressZ2hm(writePcTcdt(largeMh2Textures()))},
        {"manhunt2 records first", InputFormat::manhunt2, writePcTcdt(mh2Textures(), recordsFirst)},
        {"manhunt2 packed records", InputFormat::manhunt2, writeTcdt(mh2Textures(), {4, 2, 0, 1, 3})},
        {"bully little-endian", InputFormat::bully, bullyFile(false, false)},
        {"bully big-endian", InputFormat::bully, bullyFile(true, true)},
    };
}

// What an edit makes of the i-th texture: another format, size and level
// count, with the name's case changed.
TxdTexture editOf(const TxdTexture& original, size_t i, bool manhunt)
{
    std::string name = original.name;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const unsigned formats[] = {5, 1, 0, 3, 1, 0};
    const unsigned format = formats[i % 6];
    const uint16_t w = static_cast<uint16_t>(original.width * 2), h = original.height;
    // A Manhunt 2 record gives 32-bit pixels one level.
    unsigned levels = format == 0 && manhunt ? 1 : 1 + static_cast<unsigned>(i % 3);
    return randomTexture(name, format, w, h, levels, static_cast<unsigned>(100 + i));
}

std::string pathIn(const TempDir& dir, const GameCase& game)
{
    return dir.file(std::string("game") + (game.format == InputFormat::bully ? ".nft" : ".tex"));
}

} // namespace

// Importing the unchanged conversion gives back the file; the writers given
// no replacement write it again byte for byte.
TEST(Import, UnchangedConversionsGiveBackTheFile)
{
    for (const GameCase& game : gameCases()) {
        SCOPED_TRACE(game.name);
        TempDir dir;
        const std::string path = pathIn(dir, game);
        writeFile(path, game.file);
        const std::string txd = convertFile(path, game.format, dir);
        GameFileImport import(path.c_str(), {txd.c_str()});
        for (const WrittenTexture& texture : import.textures())
            EXPECT_FALSE(texture.changed) << texture.name.c_str();
        import.write(dir.file("out").c_str());
        EXPECT_TRUE(readFile(dir.file("out")) == game.file);

        BufferStream original(static_cast<unsigned>(game.file.size()), game.file.data());
        BufferStream rewritten;
        if (game.format == InputFormat::bully) {
            Nft nft;
            nft.load(original, true);
            rewriteNft(rewritten, original, nft, std::vector<const RwTextureNativeSection*>(nft.count, nullptr));
            EXPECT_TRUE(Bytes(rewritten.bytes(), rewritten.bytes() + rewritten.count) == game.file);
        } else {
            Mh2InStream envelope(original);
            BufferStream& plain = envelope.decompressedData() ? *envelope.decompressedData() : original;
            const Bytes plainBytes(plain.bytes(), plain.bytes() + plain.count);
            plain.moveTo(0);
            Tcdt tcdt;
            tcdt.load(plain);
            rewriteTcdt(rewritten, plain, tcdt, std::vector<const RwTextureNativeSection*>(tcdt.count, nullptr));
            EXPECT_TRUE(Bytes(rewritten.bytes(), rewritten.bytes() + rewritten.count) == plainBytes);
        }
    }
}

// Every texture replaced by one of another format, size and level count:
// the imported file converts to exactly the edited textures, and importing
// the first conversion again restores the original textures and layout.
TEST(Import, EditedTexturesConvertBackExactly)
{
    for (const GameCase& game : gameCases()) {
        SCOPED_TRACE(game.name);
        TempDir dir;
        const std::string path = pathIn(dir, game);
        writeFile(path, game.file);
        const std::string txd = convertFile(path, game.format, dir);
        const std::vector<TxdTexture> converted = texturesOf(txd);
        std::vector<TxdTexture> edited;
        for (size_t i = 0; i < converted.size(); ++i)
            edited.push_back(editOf(converted[i], i, game.format == InputFormat::manhunt2));
        writeFile(dir.file("edited.txd"), txdBytes(edited));

        GameFileImport import(path.c_str(), {dir.file("edited.txd").c_str()});
        ASSERT_EQ(import.textures().size(), edited.size());
        import.write(dir.file("imported").c_str());
        TempDir again;
        const std::string back = convertFile(dir.file("imported"), game.format, again);
        std::vector<TxdTexture> expected = edited;
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i].name = converted[i].name; // the game file keeps its names
        expectSameTextures(texturesOf(back), expected, game.format == InputFormat::bully);

        // Back to the first conversion: a Bully palette or 24-bit image
        // returns as 32-bit pixels, everything else as it was.
        GameFileImport restore(dir.file("imported").c_str(), {txd.c_str()});
        restore.write(dir.file("restored").c_str());
        TempDir third;
        expectSameTextures(texturesOf(convertFile(dir.file("restored"), game.format, third)), converted, true);
        if (game.format == InputFormat::manhunt2 && game.file[0] == 'T') {
            // Every piece back in its place.
            EXPECT_EQ(readFile(dir.file("restored")).size(), game.file.size());
        }
    }
}

// Textures no TXD names keep their record and pixel block byte for byte,
// unknown record fields included; every pointer follows the moved pieces.
TEST(Import, UnnamedManhunt2TexturesStayExactly)
{
    TempDir dir;
    const Bytes file = writePcTcdt(mh2Textures());
    writeFile(dir.file("game.tex"), file);
    const std::string txd = convertFile(dir.file("game.tex"), InputFormat::manhunt2, dir);
    std::vector<TxdTexture> one = {randomTexture("FENCE", 1, 128, 128, 8, 7)};
    writeFile(dir.file("one.txd"), txdBytes(one));
    GameFileImport import(dir.file("game.tex").c_str(), {dir.file("one.txd").c_str()});
    import.write(dir.file("out.tex").c_str());
    const Bytes out = readFile(dir.file("out.tex"));

    // Header: the size and the relocation table follow; the record list holds.
    EXPECT_EQ(getU32(out, 8), out.size());
    const uint32_t table = getU32(out, 12), entries = getU32(out, 20);
    EXPECT_EQ(getU32(out, 16), table);
    EXPECT_EQ(table + entries * 4, out.size());
    EXPECT_EQ(entries, getU32(file, 20));
    uint32_t record = getU32(out, 0x24), previous = 0x24;
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(record % 32, 0u);
        EXPECT_EQ(getU32(out, record + 4), previous);
        EXPECT_EQ(getU32(out, record + 96) % 32, 0u);
        previous = record;
        record = getU32(out, record);
    }
    EXPECT_EQ(record, 0x24u);
    EXPECT_EQ(getU32(out, 0x28), previous);
    // Every entry of the table names a pointer field: the same entries moved.
    for (uint32_t j = 0; j < entries; ++j) {
        const uint32_t field = getU32(out, table + 4 * j);
        const uint32_t value = getU32(out, field);
        EXPECT_TRUE(value == 0x24 || (value >= 0x40 && value < table)) << field;
    }
    // The untouched "Wall" (first record) and "blood" (third): record bytes
    // other than the pointers, and the pixel block, as they were.
    auto recordAt = [](const Bytes& bytes, unsigned index) {
        uint32_t r = getU32(bytes, 0x24);
        for (unsigned i = 0; i < index; ++i)
            r = getU32(bytes, r);
        return r;
    };
    for (unsigned index : {0u, 2u}) {
        const uint32_t a = recordAt(file, index), b = recordAt(out, index);
        EXPECT_TRUE(std::equal(file.begin() + a + 8, file.begin() + a + 96, out.begin() + b + 8));
        EXPECT_TRUE(std::equal(file.begin() + a + 100, file.begin() + a + 112, out.begin() + b + 100));
        const uint32_t pa = getU32(file, a + 96), pb = getU32(out, b + 96);
        EXPECT_TRUE(std::equal(file.begin() + pa, file.begin() + pa + getU32(file, a + 104), out.begin() + pb));
    }
    // The replaced record: its stale name area and unknown bytes kept, its
    // texture fields new; its DDS header keeps the tool's tag.
    const uint32_t a = recordAt(file, 1), b = recordAt(out, 1);
    EXPECT_TRUE(std::equal(file.begin() + a + 8, file.begin() + a + 72, out.begin() + b + 8));
    EXPECT_EQ(getU32(out, b + 72), 128u);
    EXPECT_EQ(getU32(out, b + 80), 4u);
    EXPECT_EQ(getU32(out, b + 84), 64u);
    EXPECT_EQ(getU32(out, b + 88), 8u);
    EXPECT_EQ(out[b + 92], 8);
    EXPECT_EQ(out[b + 100], 1); // now DXT1
    EXPECT_EQ(out[b + 101], 0x5A);
    const uint32_t pixels = getU32(out, b + 96);
    EXPECT_EQ(std::memcmp(&out[pixels + 84], "DXT1", 4), 0);
    EXPECT_EQ(getU32(out, pixels + 28), 8u);
    EXPECT_EQ(out[pixels + 32], 'a');
}

// A pack reads back as the TXD textures, plain and compressed.
TEST(Import, PackReadsBack)
{
    TempDir dir;
    std::vector<TxdTexture> first = {randomTexture("crate", 1, 64, 32, 7, 1), randomTexture("Glass", 5, 16, 16, 5, 2)};
    std::vector<TxdTexture> second = {randomTexture("smoke", 3, 8, 8, 4, 3), randomTexture("hud", 0, 32, 16, 1, 4),
                                      randomTexture("crate", 1, 4, 4, 1, 5)};
    writeFile(dir.file("a.txd"), txdBytes(first));
    writeFile(dir.file("b.txd"), txdBytes(second));
    TexturePack pack(std::vector<RsString>{dir.file("a.txd").c_str(), dir.file("b.txd").c_str()});
    std::vector<TxdTexture> all = first;
    all.insert(all.end(), second.begin(), second.end());
    ASSERT_EQ(pack.textures().size(), all.size());
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        pack.write(dir.file("packed.tex").c_str(), compress);
        const Bytes file = readFile(dir.file("packed.tex"));
        EXPECT_EQ(std::memcmp(file.data(), compress ? "Z2HM" : "TCDT", 4), 0);
        if (compress) {
            EXPECT_TRUE(zlibUncompress(Bytes(file.begin() + 8, file.end()), getU32(file, 4)).size() == getU32(file, 4));
        }
        TempDir out;
        expectSameTextures(texturesOf(convertFile(dir.file("packed.tex"), InputFormat::manhunt2, out)), all, false);
    }
    // A record's name field holds 31 characters and its NUL.
    writeFile(dir.file("long.txd"), txdBytes({randomTexture(std::string(32, 'n'), 1, 4, 4, 1, 1)}));
    EXPECT_EQ(failureOf([&] { TexturePack(std::vector<RsString>{dir.file("long.txd").c_str()}); }),
              "the texture name " + std::string(32, 'n') + " is longer than the 31 characters a Manhunt 2 record holds");
}

// What can't be written fails before anything is, naming the texture.
TEST(Import, UnwritableTexturesFail)
{
    struct Case {
        const char* name;
        bool bully;
        std::vector<TxdTexture> textures;
        const char* message;
        // A 32-bit value put into the TXD's first texture header: its raster
        // format (offset 124) or its Direct3D format (128).
        unsigned patchAt = 0;
        uint32_t patch = 0;
    };
    TxdTexture shortLevel = randomTexture("Wall", 1, 64, 64, 2, 1);
    shortLevel.levels[1].resize(8);
    const Case cases[] = {
        {"unmatched name", false, {randomTexture("door", 1, 8, 8, 1, 1)}, "the texture door of "},
        {"unmatched name", true, {randomTexture("door", 1, 8, 8, 1, 1)}, "has no namesake in"},
        {"one name too often", false,
         {randomTexture("fence", 1, 8, 8, 1, 1), randomTexture("Fence", 1, 8, 8, 1, 2)},
         "the texture Fence comes more often in the TXD files than in"},
        {"DXT2", false, {randomTexture("Wall", 2, 8, 8, 1, 1)}, "the texture Wall is DXT2: a Manhunt 2 tex file holds"},
        {"DXT4", true, {randomTexture("Wall", 4, 8, 8, 1, 1)}, "the texture Wall is DXT4: a Bully nft file holds"},
        {"short level", true, {shortLevel}, "the texture Wall has a level 1 of 8 bytes"},
        {"chain a record can't give", false, {randomTexture("Wall", 1, 24, 24, 3, 1)},
         "the texture Wall (24 x 24) has mip levels that a Manhunt 2 record can't describe"},
        {"24-bit", true, {randomTexture("Wall", 0, 8, 8, 1, 1)},
         "t.txd: the texture Wall (texture native at position 28, Direct3D 9) has the unsupported Direct3D format 20",
         128, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string game = dir.file(c.bully ? "g.nft" : "g.tex");
        writeFile(game, c.bully ? bullyFile(false, false) : writePcTcdt(mh2Textures()));
        Bytes txd = txdBytes(c.textures);
        if (c.patchAt)
            for (int i = 0; i < 4; ++i)
                txd[c.patchAt + i] = static_cast<uint8_t>(c.patch >> (8 * i));
        writeFile(dir.file("t.txd"), txd);
        const std::string message = failureOf([&] { GameFileImport(game.c_str(), {dir.file("t.txd").c_str()}); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// A game texture whose pixel data are empty is simply replaced. Comparing it
// with the TXD texture once stepped a null pointer past its end.
TEST(Import, EmptyGameTexturesAreReplaced)
{
    TempDir dir;
    NifWriter nif;
    NifImage empty = nifDxtImage(nifDxt1, 64, 64, 1, 1);
    empty.pixels.clear();
    nif.addTexture("a.dds", empty);
    writeFile(dir.file("g.nft"), nif.bytes());
    const TxdTexture image = randomTexture("a", 1, 64, 64, 1, 3);
    writeFile(dir.file("a.txd"), txdBytes({image}));
    GameFileImport import(dir.file("g.nft").c_str(), {dir.file("a.txd").c_str()});
    import.write(dir.file("out.nft").c_str());
    TempDir out;
    expectSameTextures(texturesOf(convertFile(dir.file("out.nft"), InputFormat::bully, out)), {image}, true);
}

// Textures sharing one NiPixelData block must agree on their image.
TEST(Import, SharedPixelDataNeedsOneImage)
{
    TempDir dir;
    NifWriter nif;
    const unsigned pixels = nif.addPixelData(nifDxtImage(nifDxt1, 16, 16, 1, 1));
    nif.addSourceTexture("a.dds", pixels);
    nif.addSourceTexture("b.dds", pixels);
    writeFile(dir.file("g.nft"), nif.bytes());
    const TxdTexture image = randomTexture("a", 1, 16, 16, 1, 9);
    TxdTexture same = image;
    same.name = "b";
    writeFile(dir.file("one.txd"), txdBytes({image}));
    writeFile(dir.file("both.txd"), txdBytes({image, same}));
    EXPECT_EQ(failureOf([&] { GameFileImport(dir.file("g.nft").c_str(), {dir.file("one.txd").c_str()}); }),
              "the textures a and b share one NiPixelData block, so they can't be given different images");
    GameFileImport both(dir.file("g.nft").c_str(), {dir.file("both.txd").c_str()});
    both.write(dir.file("out.nft").c_str());
    TempDir out;
    const auto back = texturesOf(convertFile(dir.file("out.nft"), InputFormat::bully, out));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].levels == image.levels && back[1].levels == image.levels);
}
