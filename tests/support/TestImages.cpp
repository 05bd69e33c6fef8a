// Synthetic texture content: value noise at a few scales, and a DXT encoder
// that takes the two extreme colours of a block as its end points.
#include "tests/support/TestImages.h"

#include <algorithm>
#include <cmath>

namespace korvel_test {

namespace {

// Mixes both coordinates and the seed in wrapping 32-bit arithmetic, so the same arguments give
// the same value on every platform. Each input has its own multiplier, which keeps (x, y) and (y,
// x) apart.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Smooth noise in 0..1 with lattice spacing `cell` pixels.
double valueNoise(uint32_t x, uint32_t y, uint32_t cell, uint32_t seed)
{
    const uint32_t cx = x / cell, cy = y / cell;
    const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
    // The curve 3f² - 2f³ has zero slope at f = 0 and f = 1, so neighbouring cells join without a
    // visible crease.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](uint32_t i, uint32_t j) { return (hash(i, j, seed) & 0xFFFF) / 65535.0; };
    const double top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
    const double bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// The weights add up to 1, which keeps the sum in 0..1 like each layer. Each scale takes its own
// seed, so the layers do not repeat one another's lattice values.
double fractalNoise(uint32_t x, uint32_t y, unsigned seed)
{
    return 0.55 * valueNoise(x, y, 64, seed) + 0.3 * valueNoise(x, y, 16, seed + 1) +
           0.15 * valueNoise(x, y, 4, seed + 2);
}

// Clamps before the cast, because converting a double outside the byte range is undefined; the
// fraction is cut off, not rounded.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Keeps the top 5, 6 and 5 bits of red, green and blue: red 255, green 128, blue 0 gives 31 << 11
// | 32 << 5 = 0xFC00.
uint16_t to565(const uint8_t* bgra)
{
    return static_cast<uint16_t>(((bgra[2] >> 3) << 11) | ((bgra[1] >> 2) << 5) | (bgra[0] >> 3));
}

void putLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

Bytes makeBgraImage(uint32_t width, uint32_t height, unsigned seed)
{
    Bytes image(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double n = fractalNoise(x, y, seed);
            const double m = valueNoise(x, y, 32, seed + 7);
            // The remainder becomes an int before 2 is taken off, since an unsigned 0 - 2 would
            // wrap. The grain of -2..2 is shared by the three colours.
            const int grain = static_cast<int>(hash(x, y, seed + 9) % 5) - 2;
            uint8_t* p = &image[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = clampByte(40 + 120 * m + grain);
            p[1] = clampByte(60 + 150 * n + grain);
            p[2] = clampByte(30 + 200 * n * m + grain);
            // The ramp meets the opaque part without a jump, as 0.3 * 850 = 255; noise of 0.1
            // gives alpha 85.
            p[3] = n > 0.3 ? 255 : clampByte(n * 850);
        }
    return image;
}

Bytes makePaletteIndices(uint32_t width, uint32_t height, unsigned seed)
{
    Bytes indices(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double dither = (hash(x, y, seed + 3) % 100) / 100.0 - 0.5;
            // Noise of 0.5 gives 24 plus a dither of -0.5..0.49, so 23 or 24, stored as 115 or
            // 120. The largest step is 48, so indices stop at 240 and the product fits a byte.
            indices[static_cast<size_t>(y) * width + x] = clampByte(fractalNoise(x, y, seed) * 48 + dither) * 5;
        }
    return indices;
}

Bytes halveBgraImage(const Bytes& image, uint32_t width, uint32_t height)
{
    const uint32_t w = std::max(width / 2, 1u), h = std::max(height / 2, 1u);
    Bytes half(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) {
                        // On a side of 1 the clamp reads the same pixel twice. An odd side above 1
                        // loses its last column or row: width 5 gives 2 pixels, made from columns
                        // 0..3.
                        const uint32_t sx = std::min(2 * x + dx, width - 1), sy = std::min(2 * y + dy, height - 1);
                        sum += image[(static_cast<size_t>(sy) * width + sx) * 4 + c];
                    }
                // Adding 2 rounds to nearest: a sum of 6 gives 2, not 1.
                half[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
    return half;
}

Bytes encodeDxt(const Bytes& image, uint32_t width, uint32_t height, unsigned version)
{
    const uint32_t bw = std::max((width + 3) / 4, 1u), bh = std::max((height + 3) / 4, 1u);
    const size_t blockSize = version == 1 ? 8 : 16;
    Bytes blocks(static_cast<size_t>(bw) * bh * blockSize);
    uint8_t* out = blocks.data();
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx, out += blockSize) {
            const uint8_t* texel[16];
            for (uint32_t i = 0; i < 16; ++i) {
                // Blocks that reach past the image repeat its last column or row. Both sides must
                // be at least 1, or the subtraction wraps.
                const uint32_t x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
                texel[i] = &image[(static_cast<size_t>(y) * width + x) * 4];
            }
            uint8_t* color = out;
            if (version != 1) {
                // Alpha: two end points and sixteen 3-bit indices; with
                // alpha0 > alpha1, index 0 is alpha0, 1 is alpha1 and 2..7
                // lie between them.
                uint8_t lo = 255, hi = 0;
                for (const uint8_t* t : texel) {
                    lo = std::min(lo, t[3]);
                    hi = std::max(hi, t[3]);
                }
                // The larger alpha goes first to select the eight-value mode. If both are equal,
                // every texel gets index 1, which is that same alpha.
                out[0] = hi;
                out[1] = lo;
                uint64_t bits = 0;
                for (int i = 0; i < 16; ++i) {
                    // With lo 0 and hi 255, alpha 200 gives 1400 / 255 = 5, and order[5] is index
                    // 3, five sevenths of the way up.
                    unsigned step = hi == lo ? 0 : (texel[i][3] - lo) * 7 / (hi - lo); // 0 = lo .. 7 = hi
                    static const unsigned order[8] = {1, 7, 6, 5, 4, 3, 2, 0};
                    bits |= static_cast<uint64_t>(order[step]) << (3 * i);
                }
                for (int i = 0; i < 6; ++i)
                    out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
                color = out + 8;
            }
            // Colour: the brightest and darkest texels as end points, each texel
            // the nearest of the four colours along the line between them.
            int lo = 0, hi = 0;
            auto luma = [](const uint8_t* t) { return t[2] * 3 + t[1] * 6 + t[0]; };
            for (int i = 1; i < 16; ++i) {
                if (luma(texel[i]) < luma(texel[lo]))
                    lo = i;
                if (luma(texel[i]) > luma(texel[hi]))
                    hi = i;
            }
            uint16_t c0 = to565(texel[hi]), c1 = to565(texel[lo]);
            uint32_t indices = 0;
            // With equal end points all indices stay 0, which reads c0; in DXT1 index 3 would then
            // be transparent black.
            if (c0 != c1) {
                // DXT1 has four opaque colours only when c0 > c1. The brighter texel can have the
                // smaller 565 value: pure green is 0x07E0, pure red 0xF800. The texel numbers swap
                // too, so that l0 still belongs to c0.
                if (c0 < c1)
                    std::swap(c0, c1), std::swap(hi, lo);
                const int l0 = luma(texel[hi]), l1 = luma(texel[lo]);
                for (int i = 0; i < 16; ++i) {
                    // Counts sixths of the way from c0 to c1, so the table can round to the
                    // nearest third. With l0 = 600 and l1 = 0, a luma of 250 gives 2100 / 600 = 3,
                    // index 3. After a swap both differences are negative or zero and the quotient
                    // stays in 0..6.
                    const int t = l0 == l1 ? 0 : (l0 - luma(texel[i])) * 3 * 2 / (l0 - l1);
                    static const uint32_t order[7] = {0, 2, 2, 3, 3, 1, 1}; // c0, 2/3 c0, 1/3 c0, c1
                    indices |= order[std::clamp(t, 0, 6)] << (2 * i);
                }
            }
            putLE16(color, c0);
            putLE16(color + 2, c1);
            for (int i = 0; i < 4; ++i)
                color[4 + i] = static_cast<uint8_t>(indices >> (8 * i));
        }
    return blocks;
}

} // namespace korvel_test
