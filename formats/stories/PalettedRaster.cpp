// Reading palettised Stories rasters: 4- or 8-bit indices for every mip level,
// each level a quarter of the one before, followed by the palette.
#include "formats/stories/PalettedRaster.h"

#include "formats/stories/Unswizzle8.h"

PalettedRaster::PalettedRaster(RsInStream& in, RasterSize size, unsigned depth, unsigned mipCount,
                               unsigned swizzleMask)
{
    // Stored bytes of level 0 and of the levels after it, each a quarter of
    // the one before; a raster names at least one level's data even when its
    // level count is 0. Computed in 64 bits: 32768 x 32768 pixels at depth 31
    // overflow 32.
    uint64_t levelZeroBytes = static_cast<uint64_t>(size.width) * size.height * depth / 8;
    unsigned storedLevels = mipCount > 1 ? mipCount : 1;
    uint64_t indexBytes = 0;
    for (unsigned i = 0; i < storedLevels; ++i)
        indexBytes += levelZeroBytes >> (2 * i);
    uint64_t paletteBytes = (static_cast<uint64_t>(1) << depth) * sizeof(RsPixel);
    // Nothing is allocated for data the file can not hold.
    requireAvailable(in, indexBytes + paletteBytes);

    indices.packed4 = depth == 4;
    indices.swizzled = 1; // 8-bit indices always have bits 3 and 4 exchanged
    indices.resize(static_cast<unsigned>(indexBytes));
    palette.scaleAlpha = 1;
    palette.resize(1u << depth);
    indices.readContent(in);
    palette.readContent(in);
    if (static_cast<uint64_t>(indices.count) * sizeof(RsPixel) > containerByteLimit)
        throwAllocationFailure(indices.count);

    // Indices per level as the data lie, after 4-bit bytes were unpacked. A
    // level's size follows from its stored bytes, not from its halved width
    // and height: once a side of a non-square raster reaches 1 the two part
    // ways, and only the byte counts describe the data. Levels that hold no
    // bytes are left out (the counts only fall, so they form the tail).
    unsigned perByte = indices.packed4 ? 2 : 1;
    unsigned levelCounts[16];
    unsigned levels = 0;
    for (unsigned i = 0; i < mipCount; ++i) {
        unsigned n = static_cast<unsigned>(levelZeroBytes >> (2 * i)) * perByte;
        if (n == 0)
            break;
        levelCounts[levels++] = n;
    }
    mipSizes.resize(levels);
    for (unsigned i = 0; i < levels; ++i)
        mipSizes.data[i] = levelCounts[i] * static_cast<unsigned>(sizeof(RsPixel));

    if (swizzleMask == 0)
        return;
    DataContainer<unsigned char> stored(indices);
    unsigned offset = 0;
    for (unsigned i = 0; i < levels && (swizzleMask >> i) & 1; ++i) {
        unsigned width = size.width >> i, height = size.height >> i;
        // The block layout covers levels of 16 x 4 pixels and more; smaller
        // levels stay as stored even when their bit is set.
        if (width >= unswizzle8MinWidth && height >= unswizzle8MinHeight &&
            static_cast<uint64_t>(width) * height <= levelCounts[i])
            unswizzle8(indices.data + offset, stored.data + offset, width, height);
        offset += levelCounts[i];
    }
}
