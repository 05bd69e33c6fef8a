// Alpha after an import: whatever a file says about alpha (a TXD native's
// raster format and alpha flag, a Manhunt 2 PC pixel block's DDS pixel
// format, a Bully NiPixelData format) must describe the pixels written, so that Korvel's listing, its
// decoder (what export writes) and an independent reader (rw-parser) agree.
#include <gtest/gtest.h>

#include "core/FileStream.h"
#include "formats/FileSummary.h"
#include "formats/Import.h"
#include "formats/bully/Nft.h"
#include "formats/manhunt2/Tcdt.h"
#include "rw/TextureDictionary.h"
#include "rw/TxdSummary.h"
#include "texture/Decode.h"
#include "tests/support/Failure.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/RwParser.h"
#include "tests/support/TxdBytes.h"

using namespace korvel_test;

namespace {

enum class Alpha { opaque, cutOut, translucent };

// RGBA pixels of smooth colour whose alpha is 255, 0 or 255 in a pattern, or
// 255 and 96 in that pattern.
Bytes picture(unsigned width, unsigned height, Alpha alpha)
{
    Bytes rgba = gradientPicture(width, height, 3, true);
    for (size_t i = 0; i < size_t(width) * height; ++i)
        if (alpha != Alpha::opaque && (i % 5 == 0 || i / width < 2))
            rgba[4 * i + 3] = alpha == Alpha::cutOut ? 0 : 96;
    return rgba;
}

Bytes namedPng(const char* texture, unsigned width, unsigned height, Alpha alpha)
{
    PngOptions options;
    options.textureName = texture;
    return pngFile(width, height, picture(width, height, alpha), options);
}

// Level 0 of every texture of the TXD file at `path`, as Korvel decodes it.
std::vector<RgbaImage> decodedLevels(const std::string& path)
{
    std::vector<RgbaImage> images;
    const auto dictionary = readTxdFile(path.c_str());
    for (const RwTextureNativeSection& native : *dictionary) {
        std::vector<std::pair<const uint8_t*, unsigned>> levels;
        native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) { levels.emplace_back(bytes, size); });
        images.push_back(decodeLevel(native, 0, levels[0].first, levels[0].second));
    }
    return images;
}

struct Expected {
    const char* name;
    uint32_t rasterFormat; // without the mipmap flags
    bool alpha;
};

// Korvel's listing, its decoder and rw-parser on the TXD file at `path`: the
// raster format and alpha each texture is expected to have, and the same
// alpha in every pixel of level 0.
void expectAgreement(const std::string& path, const std::vector<Expected>& expected)
{
    const std::vector<RwTextureSummary> listed = summariseTxd(path.c_str());
    const std::vector<RgbaImage> decoded = decodedLevels(path);
    ASSERT_EQ(listed.size(), expected.size());
    const bool reference = rwParserAvailable();
    RwParserResult theirs;
    if (reference) {
        theirs = readWithRwParser(path);
        ASSERT_TRUE(theirs.ok) << theirs.message;
        ASSERT_EQ(theirs.textures.size(), expected.size());
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(listed[i].hasAlpha, expected[i].alpha);
        bool anyClear = false;
        for (size_t k = 3; k < decoded[i].pixels.size(); k += 4)
            anyClear = anyClear || decoded[i].pixels[k] != 255;
        EXPECT_EQ(anyClear, expected[i].alpha);
        if (!reference)
            continue;
        const RwParserTexture& t = theirs.textures[i];
        EXPECT_EQ(t.rasterFormat & 0x0F00, expected[i].rasterFormat);
        EXPECT_EQ(t.alpha, expected[i].alpha);
        ASSERT_EQ(t.level0.size(), decoded[i].pixels.size());
        for (size_t k = 3; k < t.level0.size(); k += 4)
            ASSERT_EQ(t.level0[k], decoded[i].pixels[k]) << "pixel " << k / 4;
    }
}

} // namespace

// Pictures imported into a TXD: a cut-out picture makes a DXT1 texture
// C1555 with the alpha flag, an opaque one leaves it C565; a translucent
// picture for a texture without alpha (X8R8G8B8) keeps its alpha as
// A8R8G8B8.
TEST(ImportAlpha, TxdFlagsFollowThePixels)
{
    if (!rwParserAvailable())
        std::printf("note: node or rw-parser is not installed; rw-parser's reading is not compared\n");
    TempDir dir;
    const std::string txd = dir.file("game.txd");
    std::vector<TxdTexture> textures = {
        {"fence", 16, 16, 1, false, {Bytes(128, 0x00), Bytes(32, 0x00)}},
        {"wall", 8, 8, 1, false, {Bytes(32, 0x00)}},
        {"glass", 8, 4, 0, false, {Bytes(8 * 4 * 4, 0xFF)}},
    };
    writeFile(txd, txdBytes(textures));
    writeFile(dir.file("fence.png"), namedPng("fence", 16, 16, Alpha::cutOut));
    writeFile(dir.file("wall.png"), namedPng("wall", 8, 8, Alpha::opaque));
    writeFile(dir.file("glass.png"), namedPng("glass", 8, 4, Alpha::translucent));
    const std::string out = dir.file("out.txd");
    const std::vector<RsString> files = {dir.file("fence.png").c_str(), dir.file("wall.png").c_str(),
                                         dir.file("glass.png").c_str()};
    GameFileImport(txd.c_str(), files, ImportOptions()).write(out.c_str());
    expectAgreement(out, {{"fence", 0x0100, true}, {"wall", 0x0200, false}, {"glass", 0x0500, true}});
}

// A Manhunt 2 PC dictionary: a cut-out picture in a DXT1 texture and a
// translucent A8R8G8B8 TXD texture over an opaque DXT1 one both read back
// with alpha, in the dictionary and in its conversion.
TEST(ImportAlpha, Mh2PcBlocksDeclareTheirAlpha)
{
    TempDir dir;
    const std::string game = dir.file("game.tex");
    writeFile(game, writeTcdt({makeMh2Texture("crate", 16, 16, Mh2Format::dxt1, 5, 1),
                               makeMh2Texture("sign", 8, 8, Mh2Format::dxt1, 4, 2),
                               makeMh2Texture("floor", 8, 8, Mh2Format::dxt1, 1, 3)},
                              {}));
    writeFile(dir.file("crate.png"), namedPng("crate", 16, 16, Alpha::cutOut));
    Bytes bgra = picture(8, 8, Alpha::translucent);
    for (size_t i = 0; i < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    writeFile(dir.file("sign.txd"), txdBytes({{"sign", 8, 8, 0, true, {bgra}}}));
    const std::string out = dir.file("out.tex");
    const std::vector<RsString> files = {dir.file("crate.png").c_str(), dir.file("sign.txd").c_str()};
    GameFileImport(game.c_str(), files, ImportOptions()).write(out.c_str());

    Tcdt tcdt;
    tcdt.load(out.c_str());
    ASSERT_EQ(tcdt.count, 3u);
    EXPECT_EQ(tcdt.data[0].dxtVersion, 1);
    EXPECT_EQ(tcdt.data[0].hasAlpha, 1);
    EXPECT_EQ(tcdt.data[1].dxtVersion, 0);
    EXPECT_EQ(tcdt.data[1].hasAlpha, 1);
    EXPECT_EQ(tcdt.data[2].hasAlpha, 0);
    const std::string converted = dir.file("converted.txd");
    {
        RsFileOutStream file(converted.c_str());
        tcdt.writeTxd(file);
        file.commit();
    }
    expectAgreement(converted, {{"crate", 0x0100, true}, {"sign", 0x0500, true}, {"floor", 0x0200, false}});
}

// Bully's DXT1 format declares no alpha, so the reader gives it none: a
// picture with alpha below 255 (cut-out or translucent) for a DXT1 texture
// goes into DXT5, which declares it, and says so; an opaque one stays DXT1.
// --format dxt1 with such a picture fails rather than lose its alpha.
TEST(ImportAlpha, BullyDxt1TakesDxt5ForAlpha)
{
    TempDir dir;
    const std::string game = dir.file("game.nft");
    NifWriter nif;
    nif.addTexture("Brick_d", nifDxtImage(nifDxt1, 16, 16, 3, 1));
    nif.addTexture("Glow_d", nifDxtImage(nifDxt1, 8, 8, 1, 2));
    nif.addTexture("Wall_d", nifDxtImage(nifDxt1, 8, 8, 2, 3));
    writeFile(game, nif.bytes());
    writeFile(dir.file("Brick_d.png"), namedPng("Brick_d", 16, 16, Alpha::cutOut));
    writeFile(dir.file("Glow_d.png"), namedPng("Glow_d", 8, 8, Alpha::translucent));
    writeFile(dir.file("Wall_d.png"), namedPng("Wall_d", 8, 8, Alpha::opaque));
    const std::vector<RsString> files = {dir.file("Brick_d.png").c_str(), dir.file("Glow_d.png").c_str(),
                                         dir.file("Wall_d.png").c_str()};
    const std::string out = dir.file("out.nft");
    GameFileImport import(game.c_str(), files, ImportOptions());
    import.write(out.c_str());
    const char* note = "DXT5: a Bully DXT1 texture declares no alpha";
    ASSERT_EQ(import.textures().size(), 3u);
    EXPECT_STREQ(import.textures()[0].newForm.c_str(), note);
    EXPECT_STREQ(import.textures()[1].newForm.c_str(), note);
    EXPECT_STREQ(import.textures()[2].newForm.c_str(), "");

    // info, the file read again, and its conversion read by Korvel and by
    // rw-parser.
    const FileSummary summary = summariseFile(out.c_str());
    ASSERT_EQ(summary.textures.size(), 3u);
    EXPECT_TRUE(summary.textures[0].hasAlpha);
    EXPECT_TRUE(summary.textures[1].hasAlpha);
    EXPECT_FALSE(summary.textures[2].hasAlpha);
    Nft nft;
    nft.load(out.c_str(), true);
    ASSERT_EQ(nft.count, 3u);
    EXPECT_EQ(nft.data[0].dxtVersion, 5);
    EXPECT_EQ(nft.data[0].mipSizes.count, 3u);
    EXPECT_EQ(nft.data[1].dxtVersion, 5);
    EXPECT_EQ(nft.data[2].dxtVersion, 1);
    const std::string converted = dir.file("converted.txd");
    {
        RsFileOutStream file(converted.c_str());
        nft.writeTxd(file);
        file.commit();
    }
    expectAgreement(converted, {{"Brick_d", 0x0300, true}, {"Glow_d", 0x0300, true}, {"Wall_d", 0x0200, false}});

    ImportOptions dxt1;
    dxt1.format = PixelFormat::dxt1;
    EXPECT_EQ(failureOf([&] { GameFileImport(game.c_str(), {files[0]}, dxt1); }),
              dir.file("Brick_d.png") +
                  " has pixels with alpha below 255, which the Bully DXT1 texture Brick_d can't show (a Bully DXT1 "
                  "texture declares no alpha, so its pixels are drawn opaque): import it without --format, which "
                  "stores it as DXT5, or make every alpha 255");
}
