// The 8-bit block layout of Stories index levels: unswizzle8 against the
// storage-side swizzle of the test writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texture/ConsoleLayout.h"
#include "tests/support/StoriesWriter.h"

using korvel_test::swizzle8;

TEST(StoriesUnswizzle8, InvertsTheWritersSwizzleOnEverySize)
{
    // Every side the block layout covers, up to 512: bands of fewer than 16
    // rows (heights 4 and 8) included.
    for (unsigned width = 16; width <= 512; width *= 2)
        for (unsigned height = 4; height <= 512; height *= 2) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            std::vector<uint8_t> rows(width * height);
            // Row and column in every byte, so that a stray pixel shows.
            for (unsigned i = 0; i < rows.size(); ++i)
                rows[i] = static_cast<uint8_t>((i / width) * 37 + (i % width) * 11 + i / 251);
            std::vector<uint8_t> stored = swizzle8(rows, width, height);
            std::vector<uint8_t> back(rows.size() + 1, 0xAB);
            EXPECT_EQ(unswizzle8(back.data(), stored.data(), width, height), width * height);
            EXPECT_EQ(back.back(), 0xAB) << "wrote past the level";
            back.pop_back();
            ASSERT_EQ(back, rows);
        }
}

TEST(StoriesUnswizzle8, AddressesEveryStoredByteOnce)
{
    // A level of distinct positions: the unswizzled result must be a
    // permutation of the stored bytes, so no stored byte is read twice or
    // left out and nothing outside the level is read.
    for (auto [width, height] : {std::pair{16u, 4u}, {16u, 8u}, {32u, 16u}, {64u, 32u}, {256u, 64u}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        unsigned n = width * height;
        std::vector<uint32_t> seen(n, 0);
        std::vector<uint8_t> high(n), low(n), outHigh(n), outLow(n);
        for (unsigned k = 0; k < n; ++k) {
            high[k] = static_cast<uint8_t>(k >> 8);
            low[k] = static_cast<uint8_t>(k);
        }
        unswizzle8(outHigh.data(), high.data(), width, height);
        unswizzle8(outLow.data(), low.data(), width, height);
        for (unsigned i = 0; i < n; ++i) {
            unsigned k = (outHigh[i] << 8) | outLow[i];
            ASSERT_LT(k, n);
            ++seen[k];
        }
        for (unsigned k = 0; k < n; ++k)
            ASSERT_EQ(seen[k], 1u) << "stored position " << k;
    }
}

TEST(StoriesUnswizzle8, SixteenByFourRowsComeFromWordColumns)
{
    std::vector<uint8_t> stored(64);
    for (unsigned k = 0; k < 64; ++k)
        stored[k] = static_cast<uint8_t>(k);
    std::vector<uint8_t> rows(64);
    unswizzle8(rows.data(), stored.data(), 16, 4);
    std::vector<uint8_t> expected;
    for (unsigned start : {0u, 2u, 32u, 34u})
        for (unsigned k = start; k < start + 32; k += 4)
            expected.push_back(static_cast<uint8_t>(k));
    // Rows 0 and 1; rows 2 and 3 take the odd bytes with words rotated by 4.
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 32), expected);
    EXPECT_EQ(rows[32], 17u);
    EXPECT_EQ(rows[48], 49u);
}
