// The memory orders of the PS2 and PSP consoles, in which the Stories games
// (and Manhunt 2's console versions) keep their rasters: the 8-bit block
// layout of index levels, the interleaved order of 32-bit rasters, and the
// palettised levels expanded through them.
#pragma once

#include <cstdint>

#include "texture/RasterTexture.h"

// Writes `width` x `height` one-byte pixels in rows into `dst`, taken from the
// swizzled level at `src`; returns the pixel count. The layout is made of
// 16-column blocks in bands of 16 rows, so the level must be at least 16
// pixels wide and 4 high (powers of two); smaller levels would be addressed
// outside themselves, and callers leave them as stored.
unsigned unswizzle8(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height);

// The smallest level that the block layout covers.
constexpr unsigned unswizzle8MinWidth = 16;
constexpr unsigned unswizzle8MinHeight = 4;

// The interleaved-to-row masks of unswizzle32, exposed for tests and writers.
void swizzleMasks(uint16_t width, uint16_t height, uint32_t& xMask, uint32_t& yMask);

// Reorders the pixels of `raster` from the interleaved storage order of
// swizzled 32-bit rasters into rows. Width and height must be powers of two;
// pixels past width x height stay as they are.
void unswizzle32(PixelRaster& raster, uint16_t width, uint16_t height);

struct RasterSize {
    uint16_t width;
    uint16_t height;
};

// A palettised raster as it comes from the file: the index bytes of every mip
// level, the palette behind them, and the byte size each level takes once
// expanded to 32-bit pixels.
struct PalettedRaster {
    // Reads the indices of all levels, then the 2^depth palette entries, from
    // the raster data at the stream's position; unswizzles the levels that
    // `swizzleMask` marks (bit i for level i, up to the first clear bit).
    PalettedRaster(RsInStream& in, RasterSize size, unsigned depth, unsigned mipCount, unsigned swizzleMask);

    IndexRaster indices;             // one index per byte, all levels back to back
    PixelRaster palette;             // RsPixel order, alpha at full scale
    DataArray<unsigned int> mipSizes; // bytes of each level as 32-bit pixels
};
