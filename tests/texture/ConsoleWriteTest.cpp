// The way back into the PS2 and PSP memory orders: each inverse checked as a
// round trip with the reader's order and, where one exists, against the
// storage-side writers of tests/support; storeConsoleLevels and
// storeConsolePalette read back through expandConsoleLevels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/StoriesWriter.h"
#include "texture/ConsoleLayout.h"

using korvel_test::Bytes;

namespace {

class Texture : public RasterTexture {};

// Runs a 32-bit linear congruential generator from the seed, so the same arguments give the same
// bytes and a failure repeats. The mask limits the value range: 15 yields 4-bit indices, one to a
// byte.
Bytes noise(size_t n, unsigned seed, uint8_t mask = 0xFF)
{
    Bytes bytes(n);
    uint32_t state = seed * 2654435761u + 12345;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte of the state, because the low bits of a generator modulo a power of
        // two repeat after short periods.
        b = static_cast<uint8_t>(state >> 24) & mask;
    }
    return bytes;
}

std::string sizeName(unsigned width, unsigned height) { return std::to_string(width) + "x" + std::to_string(height); }

} // namespace

// A round trip alone would pass if both directions shared one wrong order, so the stored bytes are
// also compared with the separate writer from the test support code.
TEST(ConsoleWrite, Ps2SwizzlesInvertTheReadersAndMatchTheWriters)
{
    for (unsigned width : {16u, 32u, 64u, 256u}) {
        for (unsigned height : {4u, 8u, 16u, 128u}) {
            SCOPED_TRACE(sizeName(width, height));
            const size_t count = size_t(width) * height;
            const Bytes rows = noise(count, width * 7 + height);

            Bytes stored(count), back(count);
            swizzle8(stored.data(), rows.data(), width, height);
            EXPECT_EQ(stored, korvel_test::swizzle8(rows, width, height));
            unswizzle8(back.data(), stored.data(), width, height);
            EXPECT_EQ(back, rows);

            // 4-bit: the same order on nibbles, the left element low.
            Bytes nibbles = rows;
            // swizzle4 is given one index per byte here, and only values 0 to 15 can come back
            // from a nibble.
            for (uint8_t& v : nibbles)
                v &= 15;
            // Two indices share a byte, so the smallest size, 16 x 4, packs its 64 indices into 32
            // bytes.
            Bytes packed(count / 2);
            swizzle4(packed.data(), nibbles.data(), width, height);
            Bytes expected(count / 2);
            // The 4-bit expectation is built from the 8-bit writer: its output is taken in pairs,
            // the first of each pair in the low nibble. Elements 3 and 10 become 0xA3.
            const Bytes elements = korvel_test::swizzle8(nibbles, width, height);
            for (size_t k = 0; k < expected.size(); ++k)
                expected[k] = static_cast<uint8_t>(elements[2 * k] | elements[2 * k + 1] << 4);
            EXPECT_EQ(packed, expected);
            unswizzle4(back.data(), packed.data(), width, height);
            EXPECT_EQ(back, nibbles);
        }
    }
}

TEST(ConsoleWrite, Swizzle32InvertsUnswizzle32OnEverySize)
{
    for (unsigned width : {1u, 2u, 4u, 8u, 64u, 128u, 512u}) {
        for (unsigned height : {1u, 4u, 8u, 16u, 256u}) {
            SCOPED_TRACE(sizeName(width, height));
            const size_t count = size_t(width) * height;
            const Bytes rows = noise(count * 4, width + 3 * height);
            std::vector<RsPixel> stored(count), back(count);
            swizzle32(stored.data(), reinterpret_cast<const RsPixel*>(rows.data()), width, height);
            std::vector<uint32_t> words(count);
            // Copied rather than cast, so the support writer gets real uint32_t objects with the
            // same bytes.
            std::memcpy(words.data(), rows.data(), rows.size());
            const std::vector<uint32_t> oracle = korvel_test::swizzle32(words, width, height);
            // Compared as raw bytes over rows.size(), four per pixel, so RsPixel has to stay four
            // bytes wide for the lengths to agree.
            EXPECT_EQ(std::memcmp(stored.data(), oracle.data(), rows.size()), 0);
            unswizzle32(back.data(), stored.data(), width, height);
            EXPECT_EQ(std::memcmp(back.data(), rows.data(), rows.size()), 0);
        }
    }
}

TEST(ConsoleWrite, PspTilingInvertsUntiling)
{
    // pitch is the byte width of a stored row and rowBytes the part of it that carries data; tiles
    // are 16 bytes by 8 rows.
    struct Case {
        unsigned pitch, rowBytes, rows;
    } cases[] = {
        {16, 16, 8}, {48, 48, 16}, {64, 64, 9}, // whole tiles; a last tile row of one row
        {16, 4, 8},  {32, 20, 3},               // padded rows; fewer rows than a tile
        {512, 512, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + "/" + std::to_string(c.rowBytes) + "/" + std::to_string(c.rows));
        const Bytes rows = noise(size_t(c.rowBytes) * c.rows, c.pitch + c.rows);
        // The non-zero fill makes padding that tilePsp leaves unwritten show up in the count of
        // non-zero bytes below.
        Bytes tiles(static_cast<size_t>(pspTiledBytes(c.pitch, c.rows)), 0xEE);
        tilePsp(tiles.data(), rows.data(), c.pitch, c.rowBytes, c.rows);
        Bytes back(rows.size());
        ASSERT_EQ(untilePsp(back.data(), tiles.data(), tiles.size(), c.pitch, c.rowBytes, c.rows), c.rows);
        EXPECT_EQ(back, rows);
        // The comparison with the support writer is kept to levels made of whole tiles, without
        // padding at the right or below. The 64 x 9 case, for one, relies on the round trip alone.
        if (c.rowBytes == c.pitch && c.rows % 8 == 0) {
            EXPECT_EQ(tiles, korvel_test::pspTile(rows, c.pitch, c.rows));
        }
        // The padding is zero, so a rewritten file does not depend on memory.
        size_t nonZero = 0;
        for (uint8_t b : tiles)
            nonZero += b != 0;
        // The round trip has shown that the row bytes are present, so equal counts leave only
        // zeros for the padding. One leftover 0xEE would raise the first count above the second.
        size_t rowsNonZero = 0;
        for (uint8_t b : rows)
            rowsNonZero += b != 0;
        EXPECT_EQ(nonZero, rowsNonZero);
    }
    Bytes tiles(128), rows(128);
    // A pitch of 40 is not a multiple of the 16-byte tile width.
    EXPECT_THROW(tilePsp(tiles.data(), rows.data(), 40, 32, 1), RsString);
}

TEST(ConsoleWrite, NibblesClutSlotsAndHalfScaleAlphaInvertTheReaders)
{
    const Bytes indices = noise(64, 5, 15);
    Bytes packed(32), back(64);
    // The length counts packed bytes, not indices: 32 here for 64 indices, in both directions.
    packNibbles(packed.data(), indices.data(), packed.size());
    EXPECT_EQ(packed[0], indices[0] | indices[1] << 4);
    splitNibbles(back.data(), packed.data(), packed.size());
    EXPECT_EQ(back, indices);

    // The slot mapping is its own inverse, so one function serves reading and writing.
    for (unsigned i = 0; i < 256; ++i)
        EXPECT_EQ(clutSlot(clutSlot(i)), i);
    // The identity would pass the loop above too, so two fixed values pin the exchange: 8 goes to
    // 16, and 40 to 48 does the same 32 entries further on.
    EXPECT_EQ(clutSlot(8), 16u);
    EXPECT_EQ(clutSlot(40), 48u);

    // Narrowing inverts widening on its image, and any full-scale alpha
    // narrows to the half-scale value whose widening is nearest.
    for (unsigned a = 0; a <= 128; ++a)
        EXPECT_EQ(narrowHalfScaleAlpha(widenHalfScaleAlpha(a)), a);
    for (unsigned v = 0; v < 256; ++v) {
        // Held as int so that the differences below are signed; unsigned subtraction would wrap
        // and spoil the distance. The inner loop tries the 129 half-scale values, and a tie is
        // accepted.
        const int got = widenHalfScaleAlpha(narrowHalfScaleAlpha(v));
        for (unsigned a = 0; a <= 128; ++a)
            ASSERT_LE(std::abs(got - int(v)), std::abs(int(widenHalfScaleAlpha(a)) - int(v))) << v;
    }
    EXPECT_EQ(narrowHalfScaleAlpha(255), 128);
    EXPECT_EQ(narrowHalfScaleAlpha(0), 0);
}

// Levels stored and read back: for every layout the readers know, each
// level's indices (or pixels) come back as given.
TEST(ConsoleWrite, StoredLevelsReadBackThroughExpandConsoleLevels)
{
    // clut is set only for the two 8-bit PS2 cases: the slot order sends entry 8 to 16, which a
    // 16-colour palette does not have.
    struct Case {
        const char* name;
        unsigned depth, width, height, levels;
        ConsoleRaster::Rows rows;
        unsigned swizzleBits;
        bool tiled, wholeTileRows, clut, halfScale;
    } cases[] = {
        {"stories ps2 8-bit", 8, 64, 32, 4, ConsoleRaster::quarters, 0x5, false, false, true, true},
        {"stories ps2 4-bit", 4, 32, 32, 3, ConsoleRaster::quarters, 0x3, false, false, false, true},
        {"stories ps2 32-bit", 32, 128, 16, 2, ConsoleRaster::quarters, 0x1, false, false, false, true},
        {"manhunt ps2 4-bit odd", 4, 24, 10, 1, ConsoleRaster::ps2Rows, 0, false, false, false, true},
        {"manhunt ps2 8-bit", 8, 64, 64, 4, ConsoleRaster::ps2Rows, 0xE, false, false, true, true},
        {"psp 4-bit tiled", 4, 64, 32, 3, ConsoleRaster::pspRows, 0, true, false, false, false},
        {"psp 8-bit tiled whole", 8, 32, 16, 4, ConsoleRaster::pspRows, 0, true, true, false, false},
        {"psp 32-bit plain", 32, 8, 4, 2, ConsoleRaster::pspRows, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRaster raster;
        raster.depth = c.depth;
        raster.width = c.width;
        raster.height = c.height;
        raster.levelCount = c.levels;
        raster.rows = c.rows;
        raster.swizzleBits = c.swizzleBits;
        raster.tiled = c.tiled;
        raster.wholeTileRows = c.wholeTileRows;
        raster.clutOrder = c.clut;
        raster.halfScaleAlpha = c.halfScale;

        std::vector<Bytes> levels;
        for (unsigned i = 0; i < c.levels; ++i) {
            // Sides halve per level and stop at 1: level 3 of 32 x 16 is 4 x 2, 8 pixels.
            const size_t pixels = size_t(std::max(c.width >> i, 1u)) * std::max(c.height >> i, 1u);
            if (c.depth == 32) {
                Bytes rgba = noise(pixels * 4, i + 1);
                for (size_t k = 3; k < rgba.size(); k += 4)
                    rgba[k] = widenHalfScaleAlpha(rgba[k] & 0x7F); // values the half scale holds
                levels.push_back(rgba);
            } else {
                // The mask is the highest index of the depth, 15 or 255, so each index has a
                // palette entry.
                levels.push_back(noise(pixels, i + 1, static_cast<uint8_t>((1u << c.depth) - 1)));
            }
        }
        Bytes palette;
        // Red equals the entry number, so a misplaced entry is noticed. Alpha steps through 0 to
        // 128 and starts again, widened so that narrowing loses nothing. A 32-bit raster gets no
        // palette, and the condition also avoids shifting by 32.
        for (unsigned e = 0; e < (c.depth == 32 ? 0u : 1u << c.depth); ++e)
            palette.insert(palette.end(), {uint8_t(e), uint8_t(e * 7), uint8_t(255 - e), widenHalfScaleAlpha(e % 129)});

        const Bytes stored = storeConsoleLevels(raster, levels);
        const Bytes storedPalette = storeConsolePalette(raster, palette);
        Texture texture;
        // Asserted rather than expected, since the loop below reads the sizes and pixels of that
        // many levels.
        ASSERT_EQ(expandConsoleLevels(raster, stored.data(), stored.size(),
                                      storedPalette.empty() ? nullptr : storedPalette.data(), texture),
                  c.levels);
        const uint8_t* out = texture.raster.bytes();
        // The expanded levels lie one after another in a single buffer, so out advances by the
        // size of each level checked.
        for (unsigned i = 0; i < c.levels; ++i) {
            SCOPED_TRACE("level " + std::to_string(i));
            const size_t pixels = c.depth == 32 ? levels[i].size() / 4 : levels[i].size();
            ASSERT_EQ(texture.mipSizes.data[i], pixels * 4);
            Bytes expected;
            for (size_t p = 0; p < pixels; ++p) {
                const uint8_t* rgba = c.depth == 32 ? &levels[i][4 * p] : &palette[4 * size_t(levels[i][p])];
                // Input is red first, expanded pixels are blue first. Index 1 has red 1, green 7
                // and blue 254, and must come out as 254, 7, 1 and its alpha.
                expected.insert(expected.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
            }
            EXPECT_EQ(Bytes(out, out + expected.size()), expected);
            out += expected.size();
        }
    }
}

TEST(ConsoleWrite, StoringRefusesLevelsTheRasterCannotHold)
{
    // The checks share this raster and change it step by step, so their order matters. 16 x 8 at 8
    // bits needs 128 bytes.
    ConsoleRaster raster;
    raster.depth = 8;
    raster.width = 16;
    raster.height = 8;
    raster.rows = ConsoleRaster::pspRows;
    raster.tiled = true;
    raster.levelCount = 1;
    // A level of the wrong size.
    EXPECT_THROW(storeConsoleLevels(raster, {Bytes(100)}), RsString);
    // More levels than the raster declares.
    EXPECT_THROW(storeConsoleLevels(raster, {Bytes(128), Bytes(32)}), RsString);
    // A tiled level under 8 rows and two tiles wide cannot lie in its bytes.
    raster.width = 32;
    // 32 x 4 at 8 bits is still 128 bytes, so the size is right and only the tiling is at fault:
    // two tiles of 16 x 8 span 256.
    raster.height = 4;
    EXPECT_THROW(storeConsoleLevels(raster, {Bytes(128)}), RsString);
    raster.depth = 16;
    EXPECT_THROW(storeConsoleLevels(raster, {Bytes(256)}), RsString);
    // A palette larger than the depth holds.
    raster.depth = 4;
    // Seventeen entries of four bytes, one more than a 4-bit index can reach.
    EXPECT_THROW(storeConsolePalette(raster, Bytes(17 * 4)), RsString);
}
