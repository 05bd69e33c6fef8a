// The PS2 and PSP memory orders: the check values of the format notes as
// tables (PSP tiles, the 8-bit pattern on bytes and on nibbles, CLUT order,
// half-scale alpha), and the level chains of expandConsoleLevels, whose
// inputs are laid out here from the storage side.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/BufferStream.h"
#include "tests/support/StoriesWriter.h"
#include "texture/ConsoleLayout.h"

using namespace korvel_test;

namespace {

class Texture : public RasterTexture {};

// Stored byte k of a PSP level of `rows` rows with pitch `pitch` holds row
// 8 (t div (P/16)) + ((k div 16) mod 8), byte column 16 (t mod (P/16)) +
// k mod 16, with t = k div 128: tiles from their stored bytes.
Bytes tilePsp(const Bytes& plain, unsigned rowBytes, unsigned pitch, unsigned rows, size_t storedSize)
{
    Bytes stored(storedSize, 0xEE);
    for (size_t k = 0; k < storedSize; ++k) {
        const size_t t = k / 128;
        const size_t row = 8 * (t / (pitch / 16)) + (k / 16) % 8;
        const size_t column = 16 * (t % (pitch / 16)) + k % 16;
        if (row < rows && column < rowBytes)
            stored[k] = plain[row * rowBytes + column];
    }
    return stored;
}

Bytes pattern(size_t n, unsigned seed)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>((i * 2654435761u >> 7) + seed * 31 + i);
    return bytes;
}

// Two indices a byte, the left (even) one in the low nibble.
Bytes packNibbles(const Bytes& indices)
{
    Bytes packed(indices.size() / 2);
    for (size_t k = 0; k < packed.size(); ++k)
        packed[k] = static_cast<uint8_t>((indices[2 * k] & 15) | (indices[2 * k + 1] << 4));
    return packed;
}

// A palette of 2^depth entries, red first, whose red byte is the slot.
Bytes slotPalette(unsigned depth, uint8_t alpha)
{
    Bytes palette;
    for (unsigned s = 0; s < (1u << depth); ++s)
        palette.insert(palette.end(), {static_cast<uint8_t>(s), static_cast<uint8_t>(s * 3), 9, alpha});
    return palette;
}

// The red byte (a palette slot for slotPalette) of every output pixel.
Bytes reds(const Texture& texture)
{
    Bytes out;
    for (unsigned i = 0; i < texture.raster.count; i += 4)
        out.push_back(static_cast<uint8_t>(texture.raster.bytes()[i + 2]));
    return out;
}

ConsoleRaster rasterOf(unsigned depth, unsigned width, unsigned height, unsigned levels, ConsoleRaster::Rows rows)
{
    return ConsoleRaster{depth, width, height, levels, rows};
}

std::vector<unsigned> sizesOf(const Texture& texture)
{
    return std::vector<unsigned>(texture.mipSizes.data, texture.mipSizes.data + texture.mipSizes.count);
}

} // namespace

TEST(ConsoleLayout, PspTileCheckValues)
{
    struct Case {
        unsigned pitch, rowBytes, rows;
        unsigned row, column; // plain byte
        size_t stored;        // where it lies
    } cases[] = {
        {48, 48, 16, 0, 16, 128}, {48, 48, 16, 1, 0, 16},   {48, 48, 16, 7, 47, 383},
        {48, 48, 16, 8, 0, 384},  {48, 48, 16, 9, 17, 529}, // P = 48
        {64, 64, 16, 0, 16, 128}, {64, 64, 16, 1, 0, 16},   {64, 64, 16, 7, 63, 511},
        {64, 64, 16, 8, 0, 512},  // 8-bit, 64 wide
        {32, 32, 16, 0, 16, 128}, {32, 32, 16, 8, 0, 256},  // 4-bit, 64 wide: pixels (32, 0) and (0, 8)
        {16, 4, 8, 3, 2, 50},     // 4-bit, 8 wide: rows padded to 16 bytes, the padding dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + ": " + std::to_string(c.row) + "," + std::to_string(c.column));
        Bytes stored(size_t(c.pitch) * c.rows, 0);
        stored[c.stored] = 0xA5;
        Bytes plain(size_t(c.rowBytes) * c.rows, 0);
        ASSERT_EQ(untilePsp(plain.data(), stored.data(), stored.size(), c.pitch, c.rowBytes, c.rows), c.rows);
        EXPECT_EQ(plain[size_t(c.row) * c.rowBytes + c.column], 0xA5);
        EXPECT_EQ(std::accumulate(plain.begin(), plain.end(), 0u), 0xA5u);
    }
}

TEST(ConsoleLayout, PspUntilingStopsAtWhatIsStored)
{
    // Rows 0..7 of a pitch-48 level end at byte 383 at most; with 383 bytes
    // stored the last of them lacks its final byte. A vector of exactly the
    // stored size lets the address sanitizer see any read past it.
    struct Case {
        unsigned pitch, rowBytes, rows;
        size_t stored;
        unsigned whole;
    } cases[] = {
        {48, 48, 16, 383, 7}, {48, 48, 16, 384, 8}, {48, 40, 16, 384 * 2, 16},
        {16, 16, 4, 64, 4},  // four rows of one tile: whole without padding to 8
        {32, 32, 4, 128, 0}, // four rows two tiles wide: the second tile lies past 128
        {32, 32, 4, 256, 4}, // padded to whole tile rows
        {16, 16, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + " " + std::to_string(c.stored));
        Bytes stored = pattern(c.stored, 1);
        Bytes plain(size_t(c.rowBytes) * c.rows);
        EXPECT_EQ(untilePsp(plain.data(), stored.data(), stored.size(), c.pitch, c.rowBytes, c.rows), c.whole);
    }
    Bytes stored(64), plain(64);
    try {
        untilePsp(plain.data(), stored.data(), 64, 40, 32, 1);
        ADD_FAILURE() << "a pitch of 40 untiled";
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(),
                     "unable to untile rows of 32 bytes stored 40 bytes apart: tiled rows are a multiple of 16 bytes");
    }
    EXPECT_EQ(pspTiledBytes(48, 4), 384u);
    EXPECT_EQ(pspTiledBytes(48, 9), 768u);
}

// The PS2 pattern, from the picture side: element (x, y) of a 32 x 32 level
// lies at stored element k, for bytes (8-bit) and for nibbles (4-bit).
TEST(ConsoleLayout, Ps2SwizzleCheckValues)
{
    const struct {
        unsigned x, y, k;
    } cases[] = {{0, 0, 0},     {1, 0, 4},     {8, 0, 2},     {0, 1, 64},    {0, 2, 17},
                 {2, 2, 25},    {0, 4, 144},   {4, 6, 145},   {17, 5, 244},  {31, 31, 1023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Bytes bytes(1024, 0), rows(1024, 0);
        bytes[c.k] = 0xC3;
        unswizzle8(rows.data(), bytes.data(), 32, 32);
        EXPECT_EQ(rows[c.y * 32 + c.x], 0xC3);
        EXPECT_EQ(std::accumulate(rows.begin(), rows.end(), 0u), 0xC3u);

        Bytes nibbles(512, 0);
        nibbles[c.k / 2] = static_cast<uint8_t>(c.k % 2 ? 0xA0 : 0x0A);
        EXPECT_EQ(unswizzle4(rows.data(), nibbles.data(), 32, 32), 1024u);
        EXPECT_EQ(rows[c.y * 32 + c.x], 0x0A);
        EXPECT_EQ(std::accumulate(rows.begin(), rows.end(), 0u), 0x0Au);
    }
}

TEST(ConsoleLayout, Ps2Unswizzle4InvertsTheWriter)
{
    for (unsigned width : {16u, 32u, 64u, 128u}) {
        for (unsigned height : {4u, 8u, 16u, 64u}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            Bytes rows = pattern(size_t(width) * height, width + height);
            for (uint8_t& v : rows)
                v &= 15;
            Bytes stored = packNibbles(swizzle8(rows, width, height)), back(rows.size());
            unswizzle4(back.data(), stored.data(), width, height);
            EXPECT_EQ(back, rows);
        }
    }
}

TEST(ConsoleLevels, ClutOrderAndAlpha)
{
    // Index i reads palette slot s(i), bits 3 and 4 of i exchanged.
    const uint8_t check[][2] = {{7, 7}, {8, 16}, {15, 23}, {16, 8}, {24, 24}, {40, 48}};
    Bytes indices(64, 0);
    for (unsigned i = 0; i < 6; ++i)
        indices[i] = check[i][0];
    ConsoleRaster raster = rasterOf(8, 16, 4, 1, ConsoleRaster::ps2Rows);
    raster.clutOrder = true;
    Texture texture;
    Bytes palette = slotPalette(8, 0x80);
    ASSERT_EQ(expandConsoleLevels(raster, indices.data(), indices.size(), palette.data(), texture), 1u);
    Bytes slots = reds(texture);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(slots[i], check[i][1]) << "index " << unsigned(check[i][0]);
    // Alpha 0x80 is opaque only when it is on the half scale.
    EXPECT_EQ(texture.hasAlpha, 1);
    raster.halfScaleAlpha = true;
    expandConsoleLevels(raster, indices.data(), indices.size(), palette.data(), texture);
    EXPECT_EQ(texture.hasAlpha, 0);
    // 16-entry palettes keep their order.
    raster.depth = 4;
    Bytes nibbles(32, 0x98); // indices 8, 9, 8, 9, ...
    palette = slotPalette(4, 0x80);
    expandConsoleLevels(raster, nibbles.data(), nibbles.size(), palette.data(), texture);
    EXPECT_EQ(reds(texture)[0], 8);
    EXPECT_EQ(reds(texture)[1], 9);

    const struct {
        unsigned stored, widened;
    } alphas[] = {{0, 0}, {1, 1}, {0x40, 127}, {0x7F, 253}, {0x80, 255}, {0x81, 255}, {0xFF, 255}};
    for (const auto& a : alphas)
        EXPECT_EQ(widenHalfScaleAlpha(a.stored), a.widened) << a.stored;
}

// Manhunt 2 PS2: rows at least 8 bytes apart, a short tail ends the chain,
// and each swizzle bit stands for its own level.
TEST(ConsoleLevels, Ps2RowsAndSwizzleBits)
{
    struct Case {
        const char* what;
        unsigned depth, width, height, pitch, levels, swizzleBits;
        std::vector<unsigned> kept; // output bytes per level
    } cases[] = {
        // 4-bit 16 x 16: level 1 (8 x 8) has rows of 4 bytes read 8 apart, so
        // its 32 stored bytes are 4 of its 8 rows: the chain ends before it.
        {"short 4-bit tail", 4, 16, 16, 8, 2, 0, {1024}},
        {"8-bit 8 x 8 is whole", 8, 16, 16, 16, 2, 0, {1024, 256}},
        // An 8-pixel-wide 4-bit level has a padded pitch of 8.
        {"padded 4-bit rows", 4, 8, 8, 8, 1, 0, {256}},
        {"level 0 plain, level 1 swizzled", 8, 32, 32, 32, 2, 2, {4096, 1024}},
        {"levels 0 and 2 swizzled", 8, 64, 64, 64, 3, 5, {16384, 4096, 1024}},
        {"4-bit swizzled levels", 4, 64, 32, 32, 2, 3, {8192, 2048}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleRaster raster = rasterOf(c.depth, c.width, c.height, c.levels, ConsoleRaster::ps2Rows);
        raster.pitch = c.pitch;
        raster.swizzleBits = c.swizzleBits;
        // Each level's picture, then its stored bytes: swizzled when its bit
        // is set, rows padded to the pitch, packed two a byte at 4 bits.
        Bytes stored;
        std::vector<Bytes> pictures;
        for (unsigned i = 0; i < c.levels; ++i) {
            const unsigned w = c.width >> i, h = c.height >> i, pitch = c.pitch >> i;
            Bytes picture = pattern(size_t(w) * h, i + 1);
            for (uint8_t& v : picture)
                v &= static_cast<uint8_t>((1u << c.depth) - 1);
            pictures.push_back(picture);
            Bytes elements = (c.swizzleBits >> i) & 1 ? swizzle8(picture, w, h) : picture;
            Bytes bytes = c.depth == 4 ? packNibbles(elements) : elements;
            const unsigned rowBytes = w * c.depth / 8;
            for (unsigned y = 0; y < h; ++y) {
                stored.insert(stored.end(), bytes.begin() + y * rowBytes, bytes.begin() + (y + 1) * rowBytes);
                stored.insert(stored.end(), pitch - rowBytes, 0xEE);
            }
        }
        Bytes palette = slotPalette(c.depth, 0x80);
        Texture texture;
        EXPECT_EQ(expandConsoleLevels(raster, stored.data(), stored.size(), palette.data(), texture), c.kept.size());
        EXPECT_EQ(sizesOf(texture), c.kept);
        Bytes expected;
        for (size_t i = 0; i < c.kept.size(); ++i)
            expected.insert(expected.end(), pictures[i].begin(), pictures[i].end());
        EXPECT_EQ(reds(texture), expected);
    }
}

// PSP: levels in tiles with rows of at least 16 bytes, or plain 32-bit rows;
// alpha as stored.
TEST(ConsoleLevels, PspTiledLevels)
{
    struct Case {
        const char* what;
        unsigned depth, width, height, levels;
        bool tiled;
        std::vector<unsigned> kept;
    } cases[] = {
        {"8-bit, three levels", 8, 32, 16, 3, true, {2048, 512, 128}},
        {"4-bit, padded rows", 4, 64, 16, 3, true, {4096, 1024, 256}},
        {"32-bit tiled", 32, 16, 8, 1, true, {512}},
        {"32-bit plain", 32, 16, 8, 2, false, {512, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleRaster raster = rasterOf(c.depth, c.width, c.height, c.levels, ConsoleRaster::pspRows);
        raster.tiled = c.tiled;
        Bytes stored, expected;
        for (unsigned i = 0; i < c.levels; ++i) {
            const unsigned w = c.width >> i, h = c.height >> i, rowBytes = w * c.depth / 8;
            const unsigned pitch = std::max(rowBytes, 16u);
            Bytes picture = pattern(size_t(w) * h * (c.depth == 32 ? 4 : 1), i + 7);
            if (c.depth == 4)
                for (uint8_t& v : picture)
                    v &= 15;
            Bytes bytes = c.depth == 4 ? packNibbles(picture) : picture;
            Bytes level;
            if (c.tiled) {
                level = tilePsp(bytes, rowBytes, pitch, h, size_t(pitch) * h);
            } else {
                for (unsigned y = 0; y < h; ++y) {
                    level.insert(level.end(), bytes.begin() + y * rowBytes, bytes.begin() + (y + 1) * rowBytes);
                    level.insert(level.end(), pitch - rowBytes, 0xEE);
                }
            }
            stored.insert(stored.end(), level.begin(), level.end());
            if (c.depth == 32) {
                for (size_t p = 0; p < picture.size(); p += 4) // red first in, blue first out
                    expected.insert(expected.end(), {picture[p + 2], picture[p + 1], picture[p], picture[p + 3]});
            } else {
                for (uint8_t index : picture)
                    expected.insert(expected.end(), {9, static_cast<uint8_t>(index * 3), index, 0x80});
            }
        }
        Bytes palette = slotPalette(c.depth == 32 ? 8 : c.depth, 0x80);
        Texture texture;
        EXPECT_EQ(expandConsoleLevels(raster, stored.data(), stored.size(), c.depth == 32 ? nullptr : palette.data(),
                                      texture),
                  c.kept.size());
        EXPECT_EQ(sizesOf(texture), c.kept);
        EXPECT_EQ(Bytes(texture.raster.bytes(), texture.raster.bytes() + texture.raster.count), expected);
        // Cut short inside the last level: the chain ends before it.
        Texture shorter;
        EXPECT_EQ(expandConsoleLevels(raster, stored.data(), stored.size() - 1,
                                      c.depth == 32 ? nullptr : palette.data(), shorter),
                  c.kept.size() - 1);
    }
}

// Stories PS2 rasters through the expansion give what the Stories reader
// makes of them today (levels whose swizzle bits run from bit 0).
TEST(ConsoleLevels, StoriesQuartersMatchPalettedRaster)
{
    struct Case {
        unsigned depth, width, height, levels, mask;
    } cases[] = {
        {8, 64, 64, 4, 0xF}, {8, 64, 64, 4, 0x3}, {4, 64, 32, 5, 0xFF}, {4, 16, 4, 3, 1},
        {8, 32, 4, 4, 0x0},  {8, 128, 16, 8, 0x7}, {4, 256, 8, 9, 0xFF}, {8, 16, 16, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        uint64_t indexBytes = 0;
        for (unsigned i = 0; i < c.levels; ++i)
            indexBytes += (uint64_t(c.width) * c.height * c.depth / 8) >> (2 * i);
        Bytes stored = pattern(static_cast<size_t>(indexBytes), c.width);
        Bytes palette = pattern(4u << c.depth, c.depth);
        Bytes file = stored;
        file.insert(file.end(), palette.begin(), palette.end());

        BufferStream in(static_cast<unsigned>(file.size()), file.data());
        PalettedRaster source(in, RasterSize{static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height)}, c.depth,
                              c.levels, c.mask);
        TexRasterStream today;
        today.expandIndexed(source.indices, source.palette);
        bool todayAlpha = false;
        for (unsigned s = 0; s <= source.indices.highest() && s < source.palette.count; ++s)
            todayAlpha = todayAlpha || source.palette.data[s].alpha != 255;

        ConsoleRaster raster = rasterOf(c.depth, c.width, c.height, c.levels, ConsoleRaster::quarters);
        raster.swizzleBits = c.mask;
        raster.clutOrder = true;
        raster.halfScaleAlpha = true;
        raster.alphaFlag = ConsoleRaster::paletteUpToHighestSlot;
        Texture texture;
        expandConsoleLevels(raster, stored.data(), stored.size(), palette.data(), texture);
        EXPECT_EQ(Bytes(texture.raster.bytes(), texture.raster.bytes() + texture.raster.count),
                  Bytes(today.bytes(), today.bytes() + today.count));
        EXPECT_EQ(sizesOf(texture),
                  std::vector<unsigned>(source.mipSizes.data, source.mipSizes.data + source.mipSizes.count));
        EXPECT_EQ(texture.hasAlpha != 0, todayAlpha);
    }
}

TEST(ConsoleLevels, BadRasters)
{
    ConsoleRaster raster;
    raster.depth = 16;
    raster.width = raster.height = 8;
    Texture texture;
    Bytes bytes(256);
    try {
        expandConsoleLevels(raster, bytes.data(), bytes.size(), bytes.data(), texture);
        ADD_FAILURE() << "16 bits read";
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(), "unable to read a raster of 16 bits per pixel: 4, 8 and 32 are read");
    }
    // Nothing stored: no level, nothing read but the palette.
    raster.depth = 8;
    const Bytes palette = slotPalette(8, 0x80);
    EXPECT_EQ(expandConsoleLevels(raster, nullptr, 0, palette.data(), texture), 0u);
    EXPECT_EQ(texture.raster.count, 0u);
    EXPECT_EQ(texture.mipSizes.count, 0u);
}

// Every layout over stored bytes cut anywhere: the chain only shortens, and
// (under the address sanitizer) nothing past the stored bytes is read.
TEST(ConsoleLevels, NeverReadsPastTheStoredBytes)
{
    const ConsoleRaster::Rows layouts[] = {ConsoleRaster::quarters, ConsoleRaster::ps2Rows, ConsoleRaster::pspRows};
    for (ConsoleRaster::Rows rows : layouts) {
        for (unsigned depth : {4u, 8u, 32u}) {
            for (bool tiled : {false, true}) {
                for (unsigned side : {1u, 4u, 8u, 32u}) {
                    ConsoleRaster raster = rasterOf(depth, side * 2, side, 6, rows);
                    raster.tiled = tiled;
                    raster.swizzleBits = 0x15;
                    raster.clutOrder = true;
                    const Bytes whole = pattern(size_t(side) * side * 24 + 64, side);
                    const Bytes palette = slotPalette(depth == 32 ? 8 : depth, 0x40);
                    unsigned before = 99;
                    // Every cut within the first 1024 bytes, every 7th above them.
                    for (size_t cut = whole.size(); cut-- > 0;) {
                        if (cut > 1024 && cut % 7 != 0)
                            continue;
                        SCOPED_TRACE(std::to_string(rows) + " " + std::to_string(depth) + " " + std::to_string(side) +
                                     " " + std::to_string(cut));
                        const Bytes stored(whole.begin(), whole.begin() + cut);
                        Texture texture;
                        const unsigned kept = expandConsoleLevels(raster, stored.data(), stored.size(),
                                                                  depth == 32 ? nullptr : palette.data(), texture);
                        ASSERT_LE(kept, before);
                        before = kept;
                        ASSERT_EQ(texture.mipSizes.count, kept);
                        uint64_t total = 0;
                        for (unsigned i = 0; i < kept; ++i)
                            total += texture.mipSizes.data[i];
                        ASSERT_EQ(total, texture.raster.count);
                    }
                }
            }
        }
    }
}
