// The flag word of a PS2 Stories raster record: sides, depth, level count and
// the per-level swizzle mask packed into 32 bits, in the games' order or in
// the mirrored order that some modding tools wrote.
#pragma once

#include <cstdint>

// The order of every flag word of one file: one tool wrote them all. Files
// whose rasters fit neither order whole are read word by word.
enum class Ps2WordOrder : uint8_t { game, mirrored, eachWord };

struct Ps2FlagWord {
    unsigned widthBits;  // log2 of the width
    unsigned heightBits; // log2 of the height
    unsigned depth;      // bits per pixel
    unsigned levels;     // level count, level 0 included
    unsigned swizzleMask; // bit i set: level i stored swizzled
};

// Game order, from bit 0 up: log2 width (6 bits), log2 height (6), depth (6),
// 2 unused bits, level count (4), swizzle mask (8).
inline Ps2FlagWord ps2GameOrder(uint32_t word)
{
    return Ps2FlagWord{word & 63, (word >> 6) & 63, (word >> 12) & 63, (word >> 20) & 15, word >> 24};
}

// The same fields mirrored to the top of the word, as older Storyland builds
// wrote it: swizzle mask (8 bits), level count (4), 2 unused bits, depth (6),
// log2 height (6), log2 width (6).
inline Ps2FlagWord ps2MirroredOrder(uint32_t word)
{
    return Ps2FlagWord{word >> 26, (word >> 20) & 63, (word >> 14) & 63, (word >> 8) & 15, word & 255};
}

// Fields a real raster could have: 4, 8, 16 or 32 bits per pixel and sides of
// at most 4096.
inline bool ps2Plausible(const Ps2FlagWord& f)
{
    bool depth = f.depth == 4 || f.depth == 8 || f.depth == 16 || f.depth == 32;
    return depth && f.widthBits <= 12 && f.heightBits <= 12;
}
