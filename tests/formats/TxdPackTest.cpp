// A new TXD packed from TXD textures, PNG and DDS pictures: the textures in
// the order given, each as its file holds it, and the files that can't go
// into a TXD refused by name before anything is written.
#include <gtest/gtest.h>

#include "core/BufferStream.h"
#include "formats/TxdPack.h"
#include "texture/Decode.h"
#include "tests/support/D3dTxdWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/TxdBytes.h"

using namespace korvel_test;

namespace {

// Spells the paths as packTxdTextures takes them, keeping their order, which decides the order of
// the packed textures.
std::vector<RsString> pathsOf(const std::vector<std::string>& paths)
{
    std::vector<RsString> spelled;
    for (const std::string& path : paths)
        spelled.push_back(path.c_str());
    return spelled;
}

// Level 0 is taken to start at the raster's first byte, with its length as the first entry of
// mipSizes.
Bytes level0Of(const RasterTexture& t) { return Bytes(t.raster.bytes(), t.raster.bytes() + t.mipSizes.data[0]); }

} // namespace

TEST(TxdPack, TakesTxdTexturesAndPicturesInOrder)
{
    TempDir dir;
    const Mh2TextureSource dxt = makeMh2Texture("bricks", 16, 16, Mh2Format::dxt1, 3, 2);
    // The textures of one TXD stay together at its place in the list. The second is 4 x 4 at 4
    // bytes a pixel, hence 64 bytes.
    writeFile(dir.file("walls.txd"),
              txdBytes({{"first", 8, 8, 5, true, makeMh2Texture("first", 8, 8, Mh2Format::dxt5, 4, 1).levels},
                        {"second", 4, 4, 0, false, {Bytes(4 * 4 * 4, 0x40)}}}));
    const Bytes translucent = gradientPicture(8, 4, 3);
    const Bytes opaque = gradientPicture(4, 4, 4, true);
    writeFile(dir.file("glass.png"), pngFile(8, 4, translucent));
    PngOptions named;
    // The name stored in the PNG must win over the file's: the texture is expected as Sign_Board,
    // not as "exported name".
    named.textureName = "Sign_Board";
    writeFile(dir.file("exported name.png"), pngFile(4, 4, opaque, named));
    // The DDS file takes its levels as one run, largest first: for DXT1 at 16 x 16 that is 128, 32
    // and 8 bytes.
    Bytes blocks;
    for (const Bytes& level : dxt.levels)
        blocks.insert(blocks.end(), level.begin(), level.end());
    writeFile(dir.file("bricks.dds"), ddsFile("DXT1", 16, 16, 3, blocks));

    // Four files give five textures, since walls.txd brings two: glass is 0, first and second are
    // 1 and 2, bricks is 3 and the named picture 4.
    const TextureSet set = packTxdTextures(
        pathsOf({dir.file("glass.png"), dir.file("walls.txd"), dir.file("bricks.dds"), dir.file("exported name.png")}),
        "out", {});
    ASSERT_EQ(set.count(), 5u);
    const char* names[] = {"glass", "first", "second", "bricks", "Sign_Board"};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_STREQ(set[i].name.c_str(), names[i]);
    // A picture is one 32-bit level, with alpha when it has any.
    EXPECT_EQ(*pixelFormatOf(set[0]), PixelFormat::a8r8g8b8);
    EXPECT_EQ(decodeLevel(set[0], 0, set[0].raster.bytes(), set[0].mipSizes.data[0]).pixels, translucent);
    EXPECT_EQ(*pixelFormatOf(set[4]), PixelFormat::x8r8g8b8);
    // TXD textures and DDS files as they stand, every level.
    EXPECT_EQ(*pixelFormatOf(set[1]), PixelFormat::dxt5);
    EXPECT_EQ(set[1].mipSizes.count, 4u);
    EXPECT_EQ(*pixelFormatOf(set[3]), PixelFormat::dxt1);
    EXPECT_EQ(set[3].mipSizes.count, 3u);
    EXPECT_EQ(level0Of(set[3]), dxt.levels[0]);

    // The output step applies: compressed, with full chains.
    TxdOutputOptions options;
    options.compression = TxdCompression::automatic;
    options.mipmaps = true;
    // Here glass is 0, first 1 and second 2. Glass has graded alpha and goes to DXT5; its 8 x 4
    // chain runs 8 x 4, 4 x 2, 2 x 1, 1 x 1, which makes four levels.
    const TextureSet packed = packTxdTextures(pathsOf({dir.file("glass.png"), dir.file("walls.txd")}), "out", options);
    EXPECT_EQ(*pixelFormatOf(packed[0]), PixelFormat::dxt5);
    EXPECT_EQ(packed[0].mipSizes.count, 4u);
    EXPECT_EQ(*pixelFormatOf(packed[2]), PixelFormat::dxt1);
}

TEST(TxdPack, RefusesWhatATxdCantHold)
{
    TempDir dir;
    const Bytes pixels = gradientPicture(4, 4, 1);
    writeFile(dir.file("a.png"), pngFile(4, 4, pixels));
    // The same name as a.png but for case. The extensions differ, so the two remain separate files
    // even on a file system that ignores case.
    writeFile(dir.file("A.dds"), ddsFile("", 4, 4, 1, Bytes(64, 0x80)));
    const std::string longName(32, 'n');
    writeFile(dir.file(longName + ".png"), pngFile(4, 4, pixels));
    // The longest name that fits, packed without error at the end of the test to pin the limit
    // from both sides.
    writeFile(dir.file(std::string(31, 'n') + ".png"), pngFile(4, 4, pixels));
    writeFile(dir.file("odd.png"), pngFile(6, 4, gradientPicture(6, 4, 2)));
    // Eight bytes, less than the twelve of a chunk header, so reading fails at the very start.
    writeFile(dir.file("broken.txd"), Bytes{22, 0, 0, 0, 100, 0, 0, 0});

    // The power-of-two rule comes from the target, so only the 6 x 4 case uses these options; the
    // others are refused with the defaults.
    TxdOutputOptions vc;
    vc.target = txdTargetByName("vc");
    const struct {
        std::vector<std::string> files;
        TxdOutputOptions options;
        std::string message;
    } cases[] = {
        // Names compare without case, as RenderWare's do.
        {{"a.png", "A.dds"}, {}, "two textures are named A: one from DIR/a.png, one from DIR/A.dds"},
        // The name field holds 31 characters and its zero.
        {{longName + ".png"}, {}, "DIR/" + longName + ".png: the texture name " + longName +
                                      " is longer than the 31 characters a TXD holds"},
        {{"odd.png"}, vc, "the texture odd is 6 x 4 pixels: Vice City takes only sides that are powers of two (such "
                          "as 256 x 128)"},
        {{"broken.txd"}, {}, "DIR/broken.txd: not a valide TXD format"},
        {{"missing.png"}, {}, "failed to open file DIR/missing.png for binary reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files[0]);
        std::vector<std::string> files;
        for (const std::string& file : c.files)
            files.push_back(dir.file(file));
        try {
            packTxdTextures(pathsOf(files), "out", c.options);
            ADD_FAILURE() << "packed";
        } catch (const RsString& failure) {
            std::string expected = c.message;
            // Repeats until no DIR is left, because the message about two equal names holds two
            // paths.
            for (size_t at; (at = expected.find("DIR")) != std::string::npos;)
                expected.replace(at, 3, dir.path());
            EXPECT_EQ(std::string(failure.c_str()), expected);
        }
    }
    EXPECT_NO_THROW(packTxdTextures(pathsOf({dir.file(std::string(31, 'n') + ".png")}), "out", {}));
}

TEST(TxdPack, PalettisedTxdTexturesTellTheirDepth)
{
    // A PAL4 and a PAL8 native of a Vice City file, packed: their pixels
    // came from a palette, which --keep-palettes makes again.
    TempDir dir;
    D3dTxdPlan plan;
    plan.stamp = 0x1003FFFF;
    // The DXT1 native is the contrast: it never had a palette, so its depth must read 0 while the
    // others give 4 and 8.
    plan.natives = {d3dNative(D3dKind::pal4, 8, "four", 8, 8, 1, 1), d3dNative(D3dKind::pal8, 8, "eight", 8, 8, 2, 2),
                    d3dNative(D3dKind::dxt1, 8, "blocks", 8, 8, 1, 3)};
    writeFile(dir.file("vc.txd"), d3dTxdBytes(plan));
    const TextureSet set = packTxdTextures(pathsOf({dir.file("vc.txd")}), "out", {});
    EXPECT_EQ(set[0].sourceDepth, 4);
    EXPECT_EQ(set[1].sourceDepth, 8);
    EXPECT_EQ(set[2].sourceDepth, 0);
}

TEST(TxdPack, LevelPicturesBesideTheirTextureAreItsLevels)
{
    // As export --levels all writes them: NAME.png, NAME.level1.png, ...
    TempDir dir;
    // Each level halves the one before. The chain stops at 2 x 1, so a set of level pictures
    // needn't reach 1 x 1. Level 0 has alpha and the smaller ones are opaque, yet all must come
    // back exactly from one texture.
    const Bytes level0 = gradientPicture(8, 4, 1), level1 = gradientPicture(4, 2, 2, true),
                level2 = gradientPicture(2, 1, 3, true);
    writeFile(dir.file("wall.png"), pngFile(8, 4, level0));
    writeFile(dir.file("wall.level1.png"), pngFile(4, 2, level1));
    writeFile(dir.file("wall.level2.png"), pngFile(2, 1, level2));
    writeFile(dir.file("lone.level1.png"), pngFile(4, 4, gradientPicture(4, 4, 4)));
    // Level 2 comes before its texture and level 1 after it: levels are matched by the number in
    // their name, not by their place in the list.
    const TextureSet set = packTxdTextures(
        pathsOf({dir.file("wall.level2.png"), dir.file("wall.png"), dir.file("wall.level1.png"),
                 dir.file("lone.level1.png")}),
        "out", {});
    // A level picture whose texture isn't given is a texture of its own.
    ASSERT_EQ(set.count(), 2u);
    EXPECT_STREQ(set[0].name.c_str(), "wall");
    // Without a lone.png the suffix is no level number but part of the name, and is kept.
    EXPECT_STREQ(set[1].name.c_str(), "lone.level1");
    ASSERT_EQ(set[0].mipSizes.count, 3u);
    // The levels lie back to back in the raster, so each starts where the last ended: at 4 bytes a
    // pixel, 0, 128 and 160.
    unsigned at = 0;
    const Bytes* expected[] = {&level0, &level1, &level2};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(decodeLevel(set[0], i, set[0].raster.bytes() + at, set[0].mipSizes.data[i]).pixels, *expected[i])
            << i;
        at += set[0].mipSizes.data[i];
    }

    // A gap or a wrong size fails, naming the picture.
    writeFile(dir.file("gap.png"), pngFile(8, 8, gradientPicture(8, 8, 5)));
    // 2 x 2 is the right size for level 2 of an 8 x 8 texture, so the missing level 1 is the only
    // thing to refuse.
    writeFile(dir.file("gap.level2.png"), pngFile(2, 2, gradientPicture(2, 2, 6)));
    writeFile(dir.file("odd.png"), pngFile(8, 8, gradientPicture(8, 8, 7)));
    // Level 1 of 8 x 8 has to be 4 x 4; this picture has the size of level 2.
    writeFile(dir.file("odd.level1.png"), pngFile(2, 2, gradientPicture(2, 2, 8)));
    const struct {
        std::vector<std::string> files;
        std::string message;
    } cases[] = {
        {{"gap.png", "gap.level2.png"}, "DIR/gap.level2.png is given without level 1 of the same texture before it"},
        {{"odd.png", "odd.level1.png"}, "DIR/odd.level1.png is 2 x 2 pixels: level 1 of its texture is 4 x 4"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> files;
        for (const std::string& file : c.files)
            files.push_back(dir.file(file));
        try {
            packTxdTextures(pathsOf(files), "out", {});
            ADD_FAILURE() << c.files[1];
        } catch (const RsString& failure) {
            std::string expected = c.message;
            // One replacement is enough, as each of these messages holds a single path.
            expected.replace(expected.find("DIR"), 3, dir.path());
            EXPECT_EQ(std::string(failure.c_str()), expected);
        }
    }
}
