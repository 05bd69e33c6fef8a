// preview: PNG files decoded again and compared with pixels worked out by
// hand from the DXT blocks and 32-bit pixels they came from.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};
const Rgba red{255, 0, 0, 255};
const Rgba blue{0, 0, 255, 255};
const Rgba clear{0, 0, 0, 0};

// A DXT colour block: two RGB565 end points and 2-bit indices, pixel 0 in the
// lowest bits. Indices 0 and 1 give the end points exactly; with colour0 <=
// colour1 (three-colour mode) index 3 is transparent black, in DXT1 only.
Bytes colourBlock(uint16_t colour0, uint16_t colour1, const unsigned (&indices)[16])
{
    Bytes block;
    putU16(block, colour0);
    putU16(block, colour1);
    uint32_t bits = 0;
    for (unsigned p = 0; p < 16; ++p)
        bits |= indices[p] << (2 * p);
    putU32(block, bits);
    return block;
}

struct Image {
    unsigned width;
    unsigned height;
    std::vector<Rgba> pixels;
};

void expectPng(const std::string& path, const Image& expected)
{
    SCOPED_TRACE(path);
    RgbaPixels png = readPng(path);
    ASSERT_EQ(png.width, expected.width);
    ASSERT_EQ(png.height, expected.height);
    for (unsigned i = 0; i < expected.width * expected.height; ++i) {
        const Rgba& e = expected.pixels[i];
        const uint8_t* got = &png.rgba[i * 4];
        EXPECT_EQ((std::vector<int>{got[0], got[1], got[2], got[3]}), (std::vector<int>{e.r, e.g, e.b, e.a}))
            << "pixel " << i % expected.width << "," << i / expected.width;
    }
}

// An 8 x 4 DXT1 texture of two blocks: a red and blue checkerboard, then blue
// alternating with transparent pixels (three-colour mode).
TxdTexture dxt1Texture(Image& expected)
{
    unsigned checker[16], holes[16];
    for (unsigned p = 0; p < 16; ++p) {
        checker[p] = (p % 4 + p / 4) % 2;
        holes[p] = p % 2 == 0 ? 0 : 3;
    }
    Bytes level = colourBlock(0xF800, 0x001F, checker); // red > blue: four-colour mode
    Bytes second = colourBlock(0x001F, 0xF800, holes);  // blue < red: three-colour mode
    level.insert(level.end(), second.begin(), second.end());
    expected = {8, 4, {}};
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            unsigned p = y * 4 + x % 4;
            expected.pixels.push_back(x < 4 ? (checker[p] ? blue : red) : (holes[p] ? clear : blue));
        }
    return {"checker", 8, 4, 1, false, {level, Bytes(8)}};
}

// A 4 x 4 DXT3 texture: explicit 4-bit alpha p for pixel p over solid green.
TxdTexture dxt3Texture(Image& expected)
{
    Bytes level;
    for (unsigned p = 0; p < 16; p += 2)
        putU8(level, static_cast<uint8_t>(p | ((p + 1) << 4)));
    unsigned zero[16] = {};
    Bytes colour = colourBlock(0x07E0, 0x0000, zero);
    level.insert(level.end(), colour.begin(), colour.end());
    expected = {4, 4, {}};
    for (unsigned p = 0; p < 16; ++p)
        expected.pixels.push_back({0, 255, 0, static_cast<uint8_t>(p * 17)});
    return {"fade", 4, 4, 3, true, {level}};
}

// A 6 x 2 DXT5 texture, cut out of the top left of two blocks: interpolated
// alpha end points 200 and 40 (indices 0 and 1) alternating over white.
TxdTexture dxt5Texture(Image& expected)
{
    Bytes level;
    for (unsigned b = 0; b < 2; ++b) {
        putU8(level, 200);
        putU8(level, 40);
        uint64_t bits = 0;
        for (unsigned p = 0; p < 16; ++p)
            bits |= uint64_t(p % 2) << (3 * p);
        for (unsigned k = 0; k < 6; ++k)
            putU8(level, static_cast<uint8_t>(bits >> (8 * k)));
        unsigned zero[16] = {};
        Bytes colour = colourBlock(0xFFFF, 0x0000, zero);
        level.insert(level.end(), colour.begin(), colour.end());
    }
    expected = {6, 2, {}};
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 6; ++x)
            expected.pixels.push_back({255, 255, 255, static_cast<uint8_t>((x % 4) % 2 ? 40 : 200)});
    return {"smoke", 6, 2, 5, true, {level}};
}

// 32-bit pixels as a TXD holds them: blue, green, red, alpha. Without alpha
// (X8R8G8B8) the stored fourth byte is ignored and the PNG is opaque.
TxdTexture trueColourTexture(const std::string& name, bool hasAlpha, Image& expected)
{
    Bytes level;
    expected = {3, 2, {}};
    for (unsigned i = 0; i < 6; ++i) {
        uint8_t r = static_cast<uint8_t>(40 * i), g = static_cast<uint8_t>(255 - 30 * i), b = static_cast<uint8_t>(7 * i);
        uint8_t a = static_cast<uint8_t>(50 * i);
        level.insert(level.end(), {b, g, r, a});
        expected.pixels.push_back({r, g, b, hasAlpha ? a : uint8_t(255)});
    }
    return {name, 3, 2, 0, hasAlpha, {level, Bytes(4)}};
}

} // namespace

TEST(CliPreview, TxdTexturesDecodeToTheirPixels)
{
    TempDir dir;
    Image dxt1, dxt3, dxt5, argb, xrgb;
    writeFile(dir.file("a.txd"), txdBytes({dxt1Texture(dxt1), dxt3Texture(dxt3), dxt5Texture(dxt5),
                                           trueColourTexture("argb", true, argb),
                                           trueColourTexture("xrgb", false, xrgb)}));
    CliRun run = runCli({"preview", "a.txd", "-o", "png"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "previewing file: a.txd [done]\n  png/checker.png\n  png/fade.png\n  png/smoke.png\n"
                       "  png/argb.png\n  png/xrgb.png\n");
    EXPECT_EQ(listDirectory(dir.file("png")),
              (std::vector<std::string>{"argb.png", "checker.png", "fade.png", "smoke.png", "xrgb.png"}));
    expectPng(dir.file("png/checker.png"), dxt1);
    expectPng(dir.file("png/fade.png"), dxt3);
    expectPng(dir.file("png/smoke.png"), dxt5);
    expectPng(dir.file("png/argb.png"), argb);
    expectPng(dir.file("png/xrgb.png"), xrgb);
}

// Texture names become file names: characters no file name can hold are
// replaced, and a name met again in the same run gets a number.
TEST(CliPreview, FileNamesFromTextureNames)
{
    TempDir dir;
    Image image;
    TxdTexture texture = trueColourTexture("", true, image);
    std::vector<TxdTexture> textures;
    for (const char* name : {"hud/radar", "hud/radar", "", "..", "a\\b"}) {
        texture.name = name;
        textures.push_back(texture);
    }
    writeFile(dir.file("one.txd"), txdBytes(textures));
    texture.name = "hud/radar";
    writeFile(dir.file("two.txd"), txdBytes({texture}));
    CliRun run = runCli({"preview", "-q", "-o", "out", "one.txd", "two.txd"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(listDirectory(dir.file("out")),
              (std::vector<std::string>{"a_b.png", "hud_radar-2.png", "hud_radar-3.png", "hud_radar.png", "texture...png",
                                        "texture.png"}));
    expectPng(dir.file("out/hud_radar-3.png"), image);
}

// A texture whose first level is too short for its size fails with its name;
// the other textures of the file are still written, and other files go on.
TEST(CliPreview, ShortLevelFailsThatTextureOnly)
{
    TempDir dir;
    Image image;
    TxdTexture good = trueColourTexture("good", true, image);
    TxdTexture shortLevel{"short", 4, 4, 1, false, {Bytes(7)}}; // a 4 x 4 DXT1 level needs 8 bytes
    writeFile(dir.file("a.txd"), txdBytes({shortLevel, good}));
    writeFile(dir.file("junk.bin"), {'j', 'u', 'n', 'k'});
    writeFile(dir.file("b.txd"), txdBytes({good}));
    CliRun run = runCli({"preview", "-o", "out", "a.txd", "junk.bin", "b.txd"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "previewing file: a.txd [failed]\n"
              "  out/good.png\n"
              "texture short: level 0 holds 7 bytes, fewer than its size and format need\n"
              "previewing file: junk.bin [failed]\n"
              "junk.bin is not a TXD, Manhunt 2 tex, Bully nft or Stories chk file: its first bytes match none of them\n"
              "previewing file: b.txd [done]\n"
              "  out/good-2.png\n");
    expectPng(dir.file("out/good.png"), image);
}

// Game files preview without converting: 32-bit textures show their source
// pixels, and every texture looks as it does once converted to a TXD file.
TEST(CliPreview, GameFilesShowTheirSourcePixels)
{
    TempDir dir;
    // Manhunt 2: 32-bit blocks are blue, green, red, alpha and carry no alpha.
    Mh2TextureSource sign = makeMh2Texture("sign", 8, 4, Mh2Format::bgra32, 2, 3);
    Image signImage{8, 4, {}};
    for (size_t i = 0; i < 32; ++i) {
        const uint8_t* bgra = &sign.levels[0][i * 4];
        signImage.pixels.push_back({bgra[2], bgra[1], bgra[0], 255});
    }
    Bytes tcdt = writeTcdt({makeMh2Texture("door", 16, 16, Mh2Format::dxt1, 3, 1), sign,
                            makeMh2Texture("glow", 8, 8, Mh2Format::dxt5, 1, 2)});
    writeFile(dir.file("level.tex"), compressZ2hm(tcdt));
    // Bully: RGBA pixel data are red first, with alpha.
    NifImage skinPixels = nifTrueColourImage(nifRgba, 4, 2, 1, 9);
    Image skinImage{4, 2, {}};
    for (size_t i = 0; i < 8; ++i) {
        const uint8_t* rgba = &skinPixels.pixels[i * 4];
        skinImage.pixels.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
    }
    NifWriter nif;
    nif.addTexture("textures\\skin.dds", skinPixels);
    nif.addTexture("textures\\hair.dds", nifDxtImage(nifDxt3, 8, 8, 2, 4));
    writeFile(dir.file("ped.nft"), nif.bytes());
    // Stories: swizzled, palettised, half-scale alpha; the writer knows the
    // pixels a reader must make of them.
    ChkFile chk;
    chk.textures = {trueColourTexture("sky", 4, 3, true, 5), palettisedTexture("shop", 5, 4, 8, 3, 0x7, 6),
                    palettisedTexture("logo", 4, 3, 4, 1, 0, 7)};
    writeFile(dir.file("mall.chk"), writeChk(chk));

    CliRun run = runCli({"preview", "-o", "game", "level.tex", "ped.nft", "mall.chk"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "previewing file: level.tex [done]\n  game/door.png\n  game/sign.png\n  game/glow.png\n"
                       "previewing file: ped.nft [done]\n  game/skin.png\n  game/hair.png\n"
                       "previewing file: mall.chk [done]\n  game/sky.png\n  game/shop.png\n  game/logo.png\n");
    expectPng(dir.file("game/sign.png"), signImage);
    expectPng(dir.file("game/skin.png"), skinImage);
    for (const ChkTexture& texture : chk.textures) {
        Bytes bgra = chkExpectedPixels(texture);
        Image expected{texture.width(), texture.height(), {}};
        for (unsigned i = 0; i < texture.width() * texture.height(); ++i)
            expected.pixels.push_back({bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4], bgra[i * 4 + 3]});
        expectPng(dir.file("game/" + texture.name + ".png"), expected);
    }

    ASSERT_EQ(runCli({"-q", "-o", "txd", "level.tex", "ped.nft", "mall.chk"}, dir.path()).status, 0);
    ASSERT_EQ(runCli({"preview", "-q", "-o", "converted", "txd/level.txd", "txd/ped.txd", "txd/mall.txd"}, dir.path())
                  .status,
              0);
    for (const char* name : {"door", "sign", "glow", "skin", "hair", "sky", "shop", "logo"}) {
        SCOPED_TRACE(name);
        RgbaPixels before = readPng(dir.file(std::string("game/") + name + ".png"));
        RgbaPixels after = readPng(dir.file(std::string("converted/") + name + ".png"));
        EXPECT_EQ(before.width, after.width);
        EXPECT_EQ(before.height, after.height);
        EXPECT_EQ(before.rgba, after.rgba);
    }
}
