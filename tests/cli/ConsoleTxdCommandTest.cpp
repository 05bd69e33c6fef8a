// PS2 and Xbox TXDs end to end: info lists them, preview and export write
// their pixels as the test writers worked them out from the storage side.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Ps2TxdWriter.h"
#include "tests/support/XboxTxdWriter.h"

using namespace korvel_test;

namespace {

// Blue, green, red, alpha pixels as a PNG holds them: red first.
Bytes redFirst(const Bytes& bgra)
{
    // Each 4-byte pixel trades its first and third bytes, so {10, 20, 30, 255} becomes {30, 20,
    // 10, 255}; green and alpha stay. The i + 3 < size() bound keeps the swap inside the buffer,
    // and empty input returns empty without any size subtraction that could wrap.
    Bytes rgba = bgra;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

// The same vector feeds the TXD writer and the expected pixels. The names are set afterwards
// because the test needs them twice: in info's listing and as the names of the PNG files.
std::vector<Ps2TxdTexture> ps2Textures()
{
    std::vector<Ps2TxdTexture> textures = {ps2NoiseTexture(64, 32, 4, 0x4504, 3, 1),
                                           ps2NoiseTexture(32, 32, 8, 0x2504, 2, 2),
                                           ps2NoiseTexture(8, 4, 24, 0x0604, 1, 3)};
    textures[0].name = "font";
    textures[1].name = "skin";
    textures[2].name = "sky";
    return textures;
}

} // namespace

TEST(CliConsoleTxd, Ps2InfoPreviewAndExport)
{
    TempDir dir;
    const std::vector<Ps2TxdTexture> textures = ps2Textures();
    writeFile(dir.file("ps2.txd"), ps2Txd(textures));

    // Running inside the temporary folder lets the argument be a bare file name, which info
    // repeats at the head of its listing; a full path would change the expected text.
    CliRun info = runCli({"info", "ps2.txd"}, dir.path());
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out,
              "ps2.txd (PS2, RenderWare 3.6.0.3, device id 6): 3 textures\n"
              "  font  64x32      A8R8G8B8   3 levels  alpha\n"
              "  skin  32x32      A8R8G8B8   2 levels  alpha\n"
              "  sky   8x4        X8R8G8B8   1 level   no alpha\n");

    // Both commands write to the same out folder, so export meets the pictures preview left there
    // and must still exit with 0.
    for (const char* command : {"preview", "export"}) {
        SCOPED_TRACE(command);
        CliRun run = runCli({command, "-q", "-o", "out", "ps2.txd"}, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        for (const Ps2TxdTexture& t : textures) {
            SCOPED_TRACE(t.name);
            const RgbaPixels png = readPng(dir.file("out/" + t.name + ".png"));
            EXPECT_EQ(png.width, t.width);
            EXPECT_EQ(png.height, t.height);
            // Only level 0 is compared: without --levels, the picture named after the texture
            // alone holds the largest level.
            EXPECT_EQ(png.rgba, redFirst(ps2ExpectedPixels(t, 0)));
        }
    }
}

TEST(CliConsoleTxd, XboxInfoPreviewAndExport)
{
    TempDir dir;
    // road and grass share raster format 0x0200 and differ in the fifth argument: with 0x0C the
    // texture is listed as DXT1, with 0 as R5G6B5.
    std::vector<XboxTxdTexture> textures = {xboxNoiseTexture(16, 8, 16, 0x0200, 0x0C, 2, 1),
                                            xboxNoiseTexture(16, 16, 32, 0x0500, 0, 2, 2),
                                            xboxNoiseTexture(8, 4, 16, 0x0200, 0, 1, 3),
                                            xboxNoiseTexture(8, 8, 8, 0x2500, 0, 1, 4)};
    const char* names[] = {"road", "glass", "grass", "sign"};
    for (size_t i = 0; i < textures.size(); ++i)
        textures[i].name = names[i];
    textures[1].hasAlpha = 1;
    writeFile(dir.file("xbox.txd"), xboxTxd(textures));

    CliRun info = runCli({"info", "xbox.txd"}, dir.path());
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out,
              "xbox.txd (Xbox, RenderWare 3.5.0.0): 4 textures\n"
              "  road   16x8       DXT1       2 levels  no alpha\n"
              "  glass  16x16      A8R8G8B8   2 levels  alpha\n"
              "  grass  8x4        R5G6B5     1 level   no alpha\n"
              "  sign   8x8        A8R8G8B8   1 level   alpha\n");

    for (const char* command : {"preview", "export"}) {
        SCOPED_TRACE(command);
        CliRun run = runCli({command, "-q", "-o", "out", "xbox.txd"}, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        for (const XboxTxdTexture& t : textures) {
            SCOPED_TRACE(t.name);
            const RgbaPixels png = readPng(dir.file("out/" + t.name + ".png"));
            EXPECT_EQ(png.width, t.width);
            EXPECT_EQ(png.height, t.height);
            // The 32-bit and palette levels are pixels already; DXT1 and
            // R5G6B5 are decoded by the decoder's own rules.
            if (t.depth >= 8 && t.rasterFormat != 0x0200) {
                // Only glass (32 bits, 0x0500) and sign (8 bits, 0x2500) get here. road and grass,
                // both 0x0200, have just their size checked.
                EXPECT_EQ(png.rgba, redFirst(xboxExpectedLevel(t, 0)));
            }
        }
    }
}
