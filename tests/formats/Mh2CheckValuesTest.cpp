// The check values of the Manhunt 2 console layouts, from the study of retail
// files, against the test writers' storage orders and the readers' block
// conversions: the two sides are written apart, so each is pinned here on
// its own.
#include <gtest/gtest.h>

#include "formats/manhunt2/Cmpr.h"
#include "formats/manhunt2/GxTexture.h"
#include "tests/support/Mh2ConsoleWriter.h"

using namespace korvel_test;

TEST(Mh2CheckValues, Ps2SwizzleOfA32x32Level)
{
    // (x, y) -> stored element, 8-bit indices and 4-bit nibbles alike.
    struct Case {
        uint32_t x, y, stored;
    };
    const Case cases[] = {{0, 0, 0},    {1, 0, 4},     {8, 0, 2},     {0, 1, 64},    {0, 2, 17},
                          {2, 2, 25},   {0, 4, 144},   {4, 6, 145},   {17, 5, 244},  {31, 31, 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        uint32_t x, y;
        ps2SwizzledElementSource(c.stored, 32, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // Every element of a level is stored exactly once.
    for (uint32_t width : {16u, 32u, 64u}) {
        std::vector<int> seen(width * 16, 0);
        for (uint32_t k = 0; k < width * 16; ++k) {
            uint32_t x, y;
            ps2SwizzledElementSource(k, width, x, y);
            ASSERT_LT(x, width);
            ASSERT_LT(y, 16u);
            ++seen[y * width + x];
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(width * 16));
    }
}

TEST(Mh2CheckValues, Ps2ClutOrder)
{
    // Colour i lies at slot s(i), s exchanging bits 3 and 4; s is its own
    // inverse.
    const std::pair<unsigned, unsigned> cases[] = {{7, 7}, {8, 16}, {15, 23}, {16, 8}, {24, 24}, {40, 48}};
    for (const auto& c : cases)
        EXPECT_EQ(ps2ClutSource(c.second), c.first) << c.first;
}

TEST(Mh2CheckValues, PspTilesOfPitch48)
{
    struct Case {
        uint32_t row, column, stored;
    };
    const Case cases[] = {{0, 16, 128}, {1, 0, 16}, {7, 47, 383}, {8, 0, 384}, {9, 17, 529}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        uint32_t row, column;
        pspTiledByteSource(c.stored, 48, row, column);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

TEST(Mh2CheckValues, CmprPixelPositions)
{
    // A 16 x 16 level made of DXT1 blocks whose row bytes are all distinct:
    // (x, y) -> the stored row byte and the bits holding the pixel's index.
    Bytes dxt1(16 * 8, 0);
    for (size_t b = 0; b < 16; ++b)
        for (int row = 0; row < 4; ++row)
            dxt1[b * 8 + 4 + row] = static_cast<uint8_t>(b * 4 + row); // low bits: leftmost pixel
    const Bytes cmpr = cmprFromDxt1(dxt1, 16, 16);
    struct Case {
        uint32_t x, y, byte, shift;
    };
    const Case cases[] = {{3, 0, 4, 0}, {9, 5, 53, 4}, {12, 12, 124, 6}, {15, 15, 127, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        const size_t block = (c.y / 4) * 4 + c.x / 4;
        const unsigned index = (dxt1[block * 8 + 4 + c.y % 4] >> (2 * (c.x % 4))) & 3;
        EXPECT_EQ((cmpr[c.byte] >> c.shift) & 3u, index);
        // The byte holds the block's row: its other indices match as well.
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ((cmpr[c.byte] >> (6 - 2 * x)) & 3u, (dxt1[block * 8 + 4 + c.y % 4] >> (2 * x)) & 3u);
    }
}

TEST(Mh2CheckValues, CmprBlockToDxt1)
{
    struct Case {
        uint8_t cmpr[8];
        uint8_t dxt1[8];
    };
    const Case cases[] = {
        {{0xF8, 0x00, 0x00, 0x1F, 0x1B, 0x1B, 0x1B, 0x1B}, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}},
        {{0x12, 0x34, 0x56, 0x78, 0x00, 0xFF, 0x40, 0x03}, {0x34, 0x12, 0x78, 0x56, 0x00, 0xFF, 0x01, 0xC0}},
    };
    for (const Case& c : cases) {
        // One block is a 4 x 4 level: a tile whose three other sub-blocks are
        // padding.
        uint8_t tile[32];
        std::fill(tile, tile + 32, 0xA5);
        std::copy(c.cmpr, c.cmpr + 8, tile);
        uint8_t out[8];
        cmprToDxt1(tile, 4, 4, out);
        EXPECT_EQ(Bytes(out, out + 8), Bytes(c.dxt1, c.dxt1 + 8));
    }
}

TEST(Mh2CheckValues, CmprLevelsOfEverySizeGiveTheirDxt1Blocks)
{
    // The writer moves DXT1 blocks into tiles, the reader moves them back:
    // every size, padding sub-blocks included, round-trips.
    for (uint32_t w : {1u, 2u, 4u, 8u, 12u, 16u, 24u, 64u})
        for (uint32_t h : {1u, 4u, 8u, 20u, 32u}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            Bytes dxt1(((w + 3) / 4) * ((h + 3) / 4) * 8);
            for (size_t i = 0; i < dxt1.size(); ++i)
                dxt1[i] = static_cast<uint8_t>(i * 37 + w + h);
            const Bytes cmpr = cmprFromDxt1(dxt1, w, h);
            Bytes back(dxt1.size(), 0);
            cmprToDxt1(cmpr.data(), w, h, back.data());
            EXPECT_EQ(back, dxt1);
        }
}

TEST(Mh2CheckValues, GxFormatsDecodeAsTheWriterQuantises)
{
    const GxFormat formats[] = {GxFormat::i4,     GxFormat::i8,     GxFormat::ia4,  GxFormat::ia8,
                                GxFormat::rgb565, GxFormat::rgb5a3, GxFormat::rgba8};
    for (GxFormat format : formats)
        for (uint32_t side : {1u, 5u, 8u, 16u}) {
            SCOPED_TRACE(std::to_string(static_cast<unsigned>(format)) + " at " + std::to_string(side));
            std::vector<Bytes> pixels;
            const GxImage image = gxImage(format, side * 2, side, 1, 7, &pixels);
            ASSERT_EQ(gx::levelBytes(static_cast<uint32_t>(format), side * 2, side), image.levels[0].size());
            Bytes decoded(size_t(side) * 2 * side * 4);
            gx::decodeLevel(static_cast<uint32_t>(format), image.levels[0].data(), side * 2, side, decoded.data());
            EXPECT_EQ(decoded, gxExpected(format, pixels[0], side * 2, side));
        }
    // Narrow fields widen by repeating their bits.
    const uint8_t rgb5a3[32] = {0x80, 0x1F, 0x7F, 0xFF, 0x4A, 0x53}; // 5:5:5 blue; 3-bit alpha 7; alpha 4
    uint8_t out[16 * 4];
    gx::decodeLevel(gx::rgb5a3, rgb5a3, 4, 4, out);
    EXPECT_EQ(Bytes(out, out + 12), Bytes({255, 0, 0, 255, 255, 255, 255, 255, 51, 85, 170, 146}));
}
