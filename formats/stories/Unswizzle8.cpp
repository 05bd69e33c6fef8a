// Unswizzling of 8-bit index levels. The stored byte of pixel (x, y) lies at
//   (y & ~15) * width + (x & ~15) * 2 + p * width * 2
//   + ((x + q) & 7) * 4 + ((y >> 1) & 1) + ((x >> 2) & 2)
// with p = (((y & ~3) >> 1) + (y & 1)) & 7 and q = (y + 2) & 4: every band of
// 16 rows is eight groups of two rows, each group a run of 32-byte blocks of
// 16 columns, and rows 2 to 5 of every 8 have their words rotated by four.
#include "formats/stories/Unswizzle8.h"

#include <cstddef>
#include <vector>

unsigned unswizzle8(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    // The column part of the address depends on x and on q only: one table
    // for the rows with q = 0 and one for q = 4, so the pixel loop is a
    // single table look-up per byte.
    std::vector<unsigned> columns(2 * static_cast<size_t>(width));
    unsigned* plain = columns.data();
    unsigned* rotated = plain + width;
    for (unsigned x = 0; x < width; ++x) {
        unsigned block = (x & ~15u) * 2 + ((x >> 2) & 2);
        plain[x] = block + (x & 7) * 4;
        rotated[x] = block + ((x + 4) & 7) * 4;
    }
    for (unsigned y = 0; y < height; ++y) {
        unsigned p = (((y & ~3u) >> 1) + (y & 1)) & 7;
        const unsigned char* band = src + static_cast<size_t>(y & ~15u) * width + static_cast<size_t>(p) * width * 2 +
                                    ((y >> 1) & 1);
        const unsigned* column = ((y + 2) & 4) ? rotated : plain;
        unsigned char* row = dst + static_cast<size_t>(y) * width;
        for (unsigned x = 0; x < width; ++x)
            row[x] = band[column[x]];
    }
    return width * height;
}
