// Unswizzling of 32-bit rasters stored in the interleaved order of the
// Stories games' PS2/PSP memory layout.
#include "texture/RasterTexture.h"

#include <cstring>
#include <utility>

namespace {

bool isPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// Exact log2 of a power of two: 1 gives 0, so a one-pixel-wide raster keeps
// all address bits for its rows and never addresses outside itself.
unsigned bitCount(unsigned v)
{
    unsigned k = 0;
    while ((1u << k) < v)
        ++k;
    return k;
}

} // namespace

void swizzleMasks(uint16_t width, uint16_t height, uint32_t& xMask, uint32_t& yMask)
{
    unsigned a = bitCount(width), b = bitCount(height);
    xMask = yMask = 0;
    unsigned bit = 0, run = 2;
    // Runs of address bits are dealt out alternately to x and y, each run one
    // longer than the one before it.
    while (a > 0 || b > 0) {
        if (a > 0) {
            unsigned n = run < a ? run : a;
            for (unsigned i = 0; i < n; ++i)
                xMask |= 1u << bit++;
            a -= n;
            run = n + 1;
        }
        if (b > 0) {
            unsigned n = run < b ? run : b;
            for (unsigned i = 0; i < n; ++i)
                yMask |= 1u << bit++;
            b -= n;
            run = n + 1;
        }
    }
}

void PixelRaster::unswizzle32(uint16_t width, uint16_t height)
{
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height))
        throw RsString("unable to unswizzle a raster of %u x %u pixels: sizes must be powers of two", 96,
                       static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (static_cast<uint64_t>(width) * height > count)
        throw RsString("unable to unswizzle a raster of %u x %u pixels: it holds only %u pixels", 96,
                       static_cast<unsigned>(width), static_cast<unsigned>(height), count);
    uint32_t xMask, yMask;
    swizzleMasks(width, height, xMask, yMask);
    // The rows are gathered into a new raster that then takes the place of
    // the stored one; pixels past width x height are kept as they are.
    PixelRaster rows(count);
    const RsPixel* source = data;
    RsPixel* out = rows.data;
    // Both deposits advance incrementally: next = (current - mask) & mask.
    uint32_t yBits = 0;
    if (width >= 4) {
        // The two lowest address bits belong to x: four pixels of a row lie
        // together, and the row is copied four pixels at a time.
        const uint32_t groupMask = xMask & ~3u;
        for (unsigned y = 0; y < height; ++y) {
            uint32_t xBits = 0;
            for (unsigned x = 0; x < width; x += 4) {
                std::memcpy(out, source + (xBits | yBits), 4 * sizeof(RsPixel));
                out += 4;
                xBits = (xBits - groupMask) & groupMask;
            }
            yBits = (yBits - yMask) & yMask;
        }
    } else {
        for (unsigned y = 0; y < height; ++y) {
            uint32_t xBits = 0;
            for (unsigned x = 0; x < width; ++x) {
                *out++ = source[xBits | yBits];
                xBits = (xBits - xMask) & xMask;
            }
            yBits = (yBits - yMask) & yMask;
        }
    }
    const size_t placed = static_cast<size_t>(width) * height;
    if (count > placed)
        std::memcpy(rows.data + placed, data + placed, (count - placed) * sizeof(RsPixel));
    std::swap(data, rows.data);
}
