// Unswizzling of 32-bit rasters: the address masks, and unswizzle32 as the
// inverse of the storage-side swizzle of the test writer.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "tests/support/StoriesWriter.h"
#include "texture/ConsoleLayout.h"

using korvel_test::swizzle32;

namespace {

// Checks how 32-bit rasters are brought from swizzled storage order back into rows. The helpers
// move plain 32-bit words into and out of a PixelRaster, so that pixels can be numbered and
// followed, and turn a thrown message into a string. The tests first pin the address masks, then
// use the writer's swizzle32 to produce input that unswizzle32 must undo in place, and last cover
// surplus pixels and refused sizes.
PixelRaster rasterOf(const std::vector<uint32_t>& words)
{
    PixelRaster raster(static_cast<unsigned>(words.size()));
    std::memcpy(raster.data, words.data(), words.size() * 4);
    return raster;
}

std::vector<uint32_t> wordsOf(const PixelRaster& raster)
{
    std::vector<uint32_t> words(raster.count);
    std::memcpy(words.data(), raster.data, words.size() * 4);
    return words;
}

// Gives the thrown message, or a fixed text when nothing is thrown, so a missing failure shows up
// as a plain string mismatch.
std::string failureOf(PixelRaster& raster, uint16_t width, uint16_t height)
{
    try {
        unswizzle32(raster, width, height);
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "no failure";
}

} // namespace

TEST(Swizzle, MasksDealBitRunsAlternately)
{
    struct Case {
        uint16_t width, height;
        // Bits are dealt from the lowest up: two to x, three to y, four to x, five to y, then the
        // rest to x. When one side runs out, the other takes what is left. For 16 x 16, x gets
        // bits 0, 1, 5 and 6 (0x63) and y gets bits 2, 3, 4 and 7 (0x9C).
        uint32_t xMask, yMask;
    };
    const Case cases[] = {
        {2, 2, 0x1, 0x2},         {4, 4, 0x3, 0xC},          {8, 8, 0x23, 0x1C},       {16, 16, 0x63, 0x9C},
        {32, 32, 0xE3, 0x31C},    {64, 64, 0x1E3, 0xE1C},    {128, 128, 0x21E3, 0x1E1C}, {256, 256, 0xC1E3, 0x3E1C},
        {64, 32, 0x1E3, 0x61C},   {32, 64, 0xE3, 0x71C},     {16, 8, 0x63, 0x1C},      {8, 16, 0x23, 0x5C},
        // A side of 1 has no address bits: the other side takes the low bits
        // in order, so the raster stays in rows and within itself.
        {1, 1, 0x0, 0x0},         {1, 8, 0x0, 0x7},          {16, 1, 0xF, 0x0},        {1, 256, 0x0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        uint32_t xMask, yMask;
        swizzleMasks(c.width, c.height, xMask, yMask);
        EXPECT_EQ(xMask, c.xMask);
        EXPECT_EQ(yMask, c.yMask);
        // Together the masks cover exactly the raster's addresses.
        EXPECT_EQ(xMask & yMask, 0u);
        // With no shared bits, a union of width * height - 1 means that every pixel has its own
        // address and none lies outside the raster. For 16 x 8, 0x63 | 0x1C is 0x7F, and one more
        // is 128.
        EXPECT_EQ(static_cast<uint64_t>(xMask | yMask) + 1, static_cast<uint64_t>(c.width) * c.height);
    }
}

TEST(Swizzle, Unswizzle32InvertsTheWritersSwizzleOnEverySize)
{
    // Runs through every pair of sides from 1 to 512, unequal ones included, up to 65536 pixels:
    // 512 x 128 is tested, 512 x 256 is skipped.
    for (unsigned wBits = 0; wBits <= 9; ++wBits)
        for (unsigned hBits = 0; hBits <= 9; ++hBits) {
            unsigned width = 1u << wBits, height = 1u << hBits;
            if (width * height > 65536)
                continue;
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            std::vector<uint32_t> rows(width * height);
            // Every pixel gets a different number, so any misplaced pixel breaks the comparison.
            std::iota(rows.begin(), rows.end(), 0x10000000u);
            PixelRaster raster = rasterOf(swizzle32(rows, width, height));
            unswizzle32(raster, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
            ASSERT_EQ(wordsOf(raster), rows);
        }
}

TEST(Swizzle, SmallRastersKeepRowOrderAndEightByEightInterleaves)
{
    // For these sides the masks are 0x1 and 0x2, or 0x3 and 0xC: x takes all the low bits and y
    // the high ones, which is plain row order.
    for (unsigned side : {2u, 4u}) {
        std::vector<uint32_t> stored(side * side);
        std::iota(stored.begin(), stored.end(), 0u);
        PixelRaster raster = rasterOf(stored);
        unswizzle32(raster, static_cast<uint16_t>(side), static_cast<uint16_t>(side));
        EXPECT_EQ(wordsOf(raster), stored) << side;
    }
    std::vector<uint32_t> stored(64);
    // Each stored word equals its own address, so the unswizzled rows show where each pixel was
    // fetched from. In row 0 of 8 x 8 the mask 0x23 puts the third bit of x at address bit 5, so x
    // = 4 comes from 32 and x = 7 from 35.
    std::iota(stored.begin(), stored.end(), 0u);
    PixelRaster raster = rasterOf(stored);
    unswizzle32(raster, 8, 8);
    std::vector<uint32_t> rows = wordsOf(raster);
    EXPECT_EQ(std::vector<uint32_t>(rows.begin(), rows.begin() + 8), (std::vector<uint32_t>{0, 1, 2, 3, 32, 33, 34, 35}));
}

TEST(Swizzle, PixelsPastTheRasterStayAsStored)
{
    // A raster holding more than width x height pixels: the rows are
    // unswizzled and the pixels after them are kept.
    for (auto [width, height] : {std::pair{2u, 2u}, {8u, 8u}}) {
        std::vector<uint32_t> rows(width * height);
        // Numbering starts at 100 so that no pixel of the picture can be mistaken for the extra 7,
        // 8 and 9.
        std::iota(rows.begin(), rows.end(), 100u);
        std::vector<uint32_t> stored = swizzle32(rows, width, height);
        // Added after swizzling, so the extra pixels lie past the addresses that the masks can
        // form.
        stored.insert(stored.end(), {7, 8, 9});
        PixelRaster raster = rasterOf(stored);
        unswizzle32(raster, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        rows.insert(rows.end(), {7, 8, 9});
        EXPECT_EQ(wordsOf(raster), rows) << width << " x " << height;
    }
}

TEST(Swizzle, Unswizzle32RefusesSizesItCannotAddress)
{
    // 96 pixels are exactly enough for 12 x 8, so only the power-of-two rule can refuse that size.
    // 16 x 8 passes that rule but needs 128 pixels, which leaves the count as the reason.
    PixelRaster raster(96);
    EXPECT_EQ(failureOf(raster, 12, 8),
              "unable to unswizzle a raster of 12 x 8 pixels: sizes must be powers of two");
    EXPECT_EQ(failureOf(raster, 16, 8),
              "unable to unswizzle a raster of 16 x 8 pixels: it holds only 96 pixels");
}
