// The GS transfer rectangles of PS2 texture native levels: the check values
// of the format note (a 4 x 4 PAL4 level goes as 16 x 2 16-bit pixels, 64
// bytes; an 8 x 8 PAL8 one as 8 x 4 32-bit pixels, 128 bytes) and the
// minimum rectangles of each storage mode.
#include <gtest/gtest.h>

#include <string>

#include "texture/ConsoleLayout.h"

TEST(Ps2Transfer, GivesTheRectangleOfEveryStorageMode)
{
    struct Case {
        unsigned width, height, level, depth;
        bool swizzled;
        unsigned levelWidth, levelHeight, bufferWidth, bufferHeight, transferWidth, transferHeight;
        uint64_t bytes;
    };
    const Case cases[] = {
        {4, 4, 0, 4, true, 4, 4, 32, 4, 16, 2, 64},
        {8, 8, 0, 8, true, 8, 8, 16, 8, 8, 4, 128},
        {256, 128, 2, 8, true, 64, 32, 64, 32, 32, 16, 2048},
        {64, 8, 4, 4, true, 4, 1, 32, 4, 16, 2, 64},    // a side reaching 1 stays 1
        {4, 4, 0, 4, false, 4, 4, 8, 4, 8, 4, 16},
        {2, 2, 1, 8, false, 1, 1, 8, 1, 8, 1, 16},       // 8 bytes, a whole quadword
        {1, 1, 0, 32, false, 1, 1, 2, 1, 2, 1, 16},
        {8, 8, 1, 16, false, 4, 4, 4, 4, 4, 4, 32},
        {2, 2, 0, 16, false, 2, 2, 4, 2, 4, 2, 16},
        {4, 4, 0, 24, false, 4, 4, 8, 4, 8, 4, 96},
        {5, 3, 0, 24, false, 5, 3, 8, 3, 8, 3, 80},      // 72 bytes to whole quadwords
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " level " + std::to_string(c.level) +
                     " at " + std::to_string(c.depth));
        const Ps2Transfer t = ps2Transfer(c.width, c.height, c.level, c.depth, c.swizzled);
        EXPECT_EQ(t.width, c.levelWidth);
        EXPECT_EQ(t.height, c.levelHeight);
        EXPECT_EQ(t.bufferWidth, c.bufferWidth);
        EXPECT_EQ(t.bufferHeight, c.bufferHeight);
        EXPECT_EQ(t.transferWidth, c.transferWidth);
        EXPECT_EQ(t.transferHeight, c.transferHeight);
        EXPECT_EQ(t.bytes, c.bytes);
    }
}
