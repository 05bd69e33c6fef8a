// A palettised Stories raster as it comes from the file: the index bytes of
// every mip level, the palette behind them, and the byte size each level
// takes once expanded to 32-bit pixels.
#pragma once

#include "texture/RasterTexture.h"

struct RasterSize {
    uint16_t width;
    uint16_t height;
};

struct PalettedRaster {
    // Reads the indices of all levels, then the 2^depth palette entries, from
    // the raster data at the stream's position; unswizzles the levels that
    // `swizzleMask` marks (bit i for level i, up to the first clear bit).
    PalettedRaster(RsInStream& in, RasterSize size, unsigned depth, unsigned mipCount, unsigned swizzleMask);

    IndexRaster indices;             // one index per byte, all levels back to back
    PixelRaster palette;             // RsPixel order, alpha at full scale
    DataArray<unsigned int> mipSizes; // bytes of each level as 32-bit pixels
};
