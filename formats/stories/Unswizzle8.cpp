// Unswizzling of 8-bit index levels. The stored byte of pixel (x, y) lies at
//   (y & ~15) * width + (x & ~15) * 2 + p * width * 2
//   + ((x + q) & 7) * 4 + ((y >> 1) & 1) + ((x >> 2) & 2)
// with p = (((y & ~3) >> 1) + (y & 1)) & 7 and q = (y + 2) & 4: every band of
// 16 rows is eight groups of two rows, each group a run of 32-byte blocks of
// 16 columns, and rows 2 to 5 of every 8 have their words rotated by four.
//
// So the 16 pixels of a row in one block are the block's even bytes (odd
// ones for rows with bit 1 set), every second of them first: bytes 0, 4, ...
// 28, then 2, 6, ... 30; a rotated row has its four-pixel quarters swapped
// in pairs. Rows y and y ^ 2 share their blocks, so every block lies wholly
// inside the level.
#include "formats/stories/Unswizzle8.h"

#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The band of rows that row y reads: where its blocks begin.
inline const unsigned char* bandOf(const unsigned char* src, unsigned y, unsigned width)
{
    unsigned p = (((y & ~3u) >> 1) + (y & 1)) & 7;
    return src + static_cast<size_t>(y & ~15u) * width + static_cast<size_t>(p) * width * 2;
}

#if defined(__SSE2__)

// Two shuffles of even and odd bytes take a block's 16 pixels of one row.
void unswizzleRows(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* band = bandOf(src, y, width);
        const bool odd = (y >> 1) & 1;
        const bool rotated = (y + 2) & 4;
        unsigned char* row = dst + static_cast<size_t>(y) * width;
        for (unsigned x = 0; x < width; x += 16) {
            const unsigned char* block = band + 2 * static_cast<size_t>(x);
            __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16));
            if (odd) {
                front = _mm_srli_epi16(front, 8);
                back = _mm_srli_epi16(back, 8);
            } else {
                front = _mm_and_si128(front, lowBytes);
                back = _mm_and_si128(back, lowBytes);
            }
            // Byte k: the block's byte 2k (+1 for odd rows).
            const __m128i picked = _mm_packus_epi16(front, back);
            // Its even bytes, then its odd ones.
            __m128i pixels = _mm_packus_epi16(_mm_and_si128(picked, lowBytes), _mm_srli_epi16(picked, 8));
            if (rotated)
                pixels = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(2, 3, 0, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), pixels);
        }
    }
}

#else

// The column part of the address depends on x and on q only: one table for
// the rows with q = 0 and one for q = 4, so the pixel loop is a single table
// look-up per byte.
void unswizzleRows(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    std::vector<unsigned> columns(2 * static_cast<size_t>(width));
    unsigned* plain = columns.data();
    unsigned* rotated = plain + width;
    for (unsigned x = 0; x < width; ++x) {
        unsigned block = (x & ~15u) * 2 + ((x >> 2) & 2);
        plain[x] = block + (x & 7) * 4;
        rotated[x] = block + ((x + 4) & 7) * 4;
    }
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* band = bandOf(src, y, width) + ((y >> 1) & 1);
        const unsigned* column = ((y + 2) & 4) ? rotated : plain;
        unsigned char* row = dst + static_cast<size_t>(y) * width;
        for (unsigned x = 0; x < width; ++x)
            row[x] = band[column[x]];
    }
}

#endif

} // namespace

unsigned unswizzle8(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    unswizzleRows(dst, src, width, height);
    return width * height;
}
