// Splitting RGBA rows into colour and alpha planes, whole or as a scaled
// window with a choice of channels.
#include "texture/RgbaPlanes.h"

#include <algorithm>
#include <cmath>
#include <vector>

void splitRgbaPlanes(const uint8_t* rgba, size_t pixelCount, uint8_t* rgb, uint8_t* alpha)
{
    for (size_t i = 0; i < pixelCount; ++i) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
        alpha[i] = rgba[3];
        rgb += 3;
        rgba += 4;
    }
}

namespace {

// The source span [first, end) that output pixel `at` of a side of `size`
// source pixels covers at `scale`; empty outside the picture.
struct Span {
    long first = 0;
    long end = 0;
};

std::vector<Span> spansOf(unsigned size, double scale, long start, unsigned count)
{
    std::vector<Span> spans(count);
    for (unsigned i = 0; i < count; ++i) {
        const double from = double(start + long(i)) / scale;
        const double to = double(start + long(i) + 1) / scale;
        long first = long(std::floor(from));
        long end = scale >= 1 ? first + 1 : long(std::floor(to));
        end = std::max(end, first + 1);
        first = std::max(first, 0L);
        end = std::min(end, long(size));
        if (first >= end)
            first = end = 0;
        spans[i] = {first, end};
    }
    return spans;
}

// One output pixel from its averaged source box, in the view asked for.
void put(RgbaChannels channels, const uint64_t sum[4], uint64_t weighted[3], uint64_t count, uint8_t* rgb,
         uint8_t& alpha)
{
    const auto mean = [](uint64_t total, uint64_t n) { return uint8_t((total + n / 2) / n); };
    const uint8_t a = mean(sum[3], count);
    switch (channels) {
    case RgbaChannels::rgba:
        // Colour weighted by alpha, so that the colour of transparent
        // pixels doesn't bleed into the visible ones beside them.
        for (int c = 0; c < 3; ++c)
            rgb[c] = sum[3] != 0 ? mean(weighted[c], sum[3]) : mean(sum[c], count);
        alpha = a;
        return;
    case RgbaChannels::rgb:
        for (int c = 0; c < 3; ++c)
            rgb[c] = mean(sum[c], count);
        alpha = 255;
        return;
    case RgbaChannels::alpha:
        rgb[0] = rgb[1] = rgb[2] = a;
        alpha = 255;
        return;
    case RgbaChannels::visibleRgb:
        // weighted[] holds here the colour of the pixels not transparent,
        // sum[3] how many there were.
        for (int c = 0; c < 3; ++c)
            rgb[c] = sum[3] != 0 ? mean(weighted[c], sum[3]) : 0;
        alpha = sum[3] != 0 ? 255 : 0;
        return;
    }
}

} // namespace

void scaledRgbaPlanes(const RgbaImage& image, double scale, long left, long top, unsigned width, unsigned height,
                      RgbaChannels channels, uint8_t* rgb, uint8_t* alpha)
{
    const std::vector<Span> columns = spansOf(image.width, scale, left, width);
    const std::vector<Span> rows = spansOf(image.height, scale, top, height);
    const size_t stride = size_t(image.width) * 4;
    for (unsigned y = 0; y < height; ++y) {
        const Span row = rows[y];
        for (unsigned x = 0; x < width; ++x, rgb += 3, ++alpha) {
            const Span column = columns[x];
            if (row.first == row.end || column.first == column.end) {
                rgb[0] = rgb[1] = rgb[2] = 0;
                *alpha = 0;
                continue;
            }
            uint64_t sum[4] = {0, 0, 0, 0};
            uint64_t weighted[3] = {0, 0, 0};
            for (long sy = row.first; sy < row.end; ++sy) {
                const uint8_t* p = image.pixels.data() + size_t(sy) * stride + size_t(column.first) * 4;
                for (long sx = column.first; sx < column.end; ++sx, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    if (channels == RgbaChannels::visibleRgb) {
                        if (p[3] != 0) {
                            ++sum[3];
                            weighted[0] += p[0];
                            weighted[1] += p[1];
                            weighted[2] += p[2];
                        }
                        continue;
                    }
                    sum[3] += p[3];
                    weighted[0] += uint64_t(p[0]) * p[3];
                    weighted[1] += uint64_t(p[1]) * p[3];
                    weighted[2] += uint64_t(p[2]) * p[3];
                }
            }
            const uint64_t count = uint64_t(row.end - row.first) * uint64_t(column.end - column.first);
            put(channels, sum, weighted, count, rgb, *alpha);
        }
    }
}
