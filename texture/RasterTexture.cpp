// Reading true-colour and index rasters, and expanding indices through a
// palette into 32-bit pixels.
#include "texture/RasterTexture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Pixels are handled as 32-bit words so that the loops work on whole vectors
// of pixels: where each stored byte lies in a word.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr unsigned redShift = 24, greenShift = 16, blueShift = 8, alphaShift = 0;
#else
constexpr unsigned redShift = 0, greenShift = 8, blueShift = 16, alphaShift = 24;
#endif

// Bytes 0 and 2 of a pixel word exchanged; green and alpha stay.
inline uint32_t redAndBlueExchanged(uint32_t v)
{
    return (((v >> redShift) & 0xFFu) << blueShift) | (v & ((0xFFu << greenShift) | (0xFFu << alphaShift))) |
           (((v >> blueShift) & 0xFFu) << redShift);
}

} // namespace

bool exchangeRedAndBlue(unsigned char* pixels, size_t count)
{
    uint32_t all = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, pixels + 4 * i, 4);
        all &= v;
        v = redAndBlueExchanged(v);
        std::memcpy(pixels + 4 * i, &v, 4);
    }
    return ((all >> alphaShift) & 0xFFu) != 0xFFu;
}

void PixelRaster::readContent(RsInStream& in)
{
    if (count == 0)
        return;
    in.read(data, count * 4);
    // Sources store red first; the output wants blue first.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(data);
    if (!scaleAlpha) {
        exchangeRedAndBlue(bytes, count);
        return;
    }
    exchangeRedAndBlueWideningAlpha(bytes, count);
}

void exchangeRedAndBlueWideningAlpha(unsigned char* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, pixels + 4 * i, 4);
        const uint32_t alpha = widenHalfScaleAlpha((v >> alphaShift) & 0xFFu);
        v = (redAndBlueExchanged(v) & ~(0xFFu << alphaShift)) | (alpha << alphaShift);
        std::memcpy(pixels + 4 * i, &v, 4);
    }
}

void splitNibbles(unsigned char* out, const unsigned char* stored, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lowNibbles = _mm_set1_epi8(0x0F);
    for (; i + 16 <= n; i += 16) {
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i));
        const __m128i low = _mm_and_si128(pairs, lowNibbles);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(pairs, 4), lowNibbles);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(low, high));
    }
#endif
    for (; i < n; ++i) {
        const unsigned char pair = stored[i];
        out[2 * i] = pair & 0x0F;
        out[2 * i + 1] = pair >> 4;
    }
}

namespace {

// The index loops below work through local pointers: stores of single bytes
// could otherwise change the container's own fields as far as the compiler
// knows, and it would reload them after every byte instead of working on
// whole vectors.

// PS2-era CLUT layout: bits 3 and 4 of every 8-bit index are exchanged.
void exchangeBits3And4(unsigned char* index, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        unsigned v = index[i];
        index[i] = static_cast<unsigned char>((v & 0xE7) | ((v & 0x08) << 1) | ((v & 0x10) >> 1));
    }
}

} // namespace

void IndexRaster::readContent(RsInStream& in)
{
    if (count != 0)
        in.read(data, count);
    if (packed4) {
        IndexRaster unpacked(count * 2);
        splitNibbles(unpacked.data, data, count);
        // The unpacked indices become this raster's; the stored bytes go
        // with `unpacked`.
        std::swap(data, unpacked.data);
        std::swap(count, unpacked.count);
    } else if (swizzled) {
        exchangeBits3And4(data, count);
    }
}

unsigned IndexRaster::highest() const
{
    // Runs of indices are scanned whole, which vectorises; the scan stops
    // after a run that reached 255.
    constexpr size_t run = 4096;
    const unsigned char* index = data;
    const size_t n = count;
    unsigned char top = 0;
    for (size_t start = 0; start < n && top != 255; start += run) {
        const size_t end = std::min(n, start + run);
        unsigned char runTop = top;
        for (size_t i = start; i < end; ++i)
            runTop = index[i] > runTop ? index[i] : runTop;
        top = runTop;
    }
    return top;
}

void TexRasterStream::expandIndexed(const IndexRaster& indices, const PixelRaster& palette)
{
    if (palette.count != indices.paletteSize())
        throw RsString("%u, %u", 32, palette.count, indices.paletteSize());
    if (static_cast<uint64_t>(indices.count) * 4 > containerByteLimit)
        throwAllocationFailure(indices.count * 4);
    resize(indices.count * 4);
    // One word store per index, straight from the palette: this loop runs over
    // every pixel of every palettised texture.
    const unsigned char* index = indices.data;
    const RsPixel* colours = palette.data;
    RsPixel* out = reinterpret_cast<RsPixel*>(data);
    for (unsigned i = 0; i < indices.count; ++i)
        out[i] = colours[index[i]];
    moveTo(0);
}

void TexRasterStream::takePixels(PixelRaster& pixels)
{
    release();
    data = reinterpret_cast<char*>(pixels.data);
    count = pixels.count * static_cast<unsigned>(sizeof(RsPixel));
    pixels.data = nullptr;
    pixels.count = 0;
    moveTo(0);
}
