// Level chains filtered with stb_image_resize, whose implementation is
// compiled here, once for the project.
//
// Every level is filtered from level 0 itself, not from the level above, so
// filtering errors do not add up down the chain. Level 0 is turned once into
// linear light with its colour weighted by its alpha (plus a tiny floor, so
// wholly transparent regions keep their own colour), as floats, and every
// level is filtered from that buffer by stb_image_resize's float resizer;
// alpha is filtered linearly, as a channel of its own. The conversions on
// either side are stb_image_resize's own (its tables, its epsilon, its
// rounding), done in the same order as its 8-bit resizer does them per call,
// so the levels are the very bytes that resizer gives, without decoding
// level 0 again for every level.
//
// Alpha-tested textures (fences, grates, leaves) lose coverage when filtered:
// a one-pixel wire of alpha 255 over alpha 0 becomes alpha 128 and then 64,
// and falls under the alpha test. Each level of such a texture is therefore
// remapped so that the share of its pixels with alpha 128 or more is level
// 0's, to the nearest pixel.
#include "texture/MipChain.h"

#include <algorithm>
#include <new>
#include <utility>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "core/RsString.h"
#include "core/Interruption.h"
#include "core/WorkThreads.h"

namespace {

uint64_t coveredPixels(const RgbaImage& image)
{
    uint64_t covered = 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        covered += image.pixels[i] >= 128;
    return covered;
}

// Remaps the alpha of `level` so that exactly `target` of its pixels have
// alpha 128 or more, changing it as little as that allows: the threshold is
// the alpha nearest 128 that splits the pixels so, it moves to 128, and alpha
// above and below it is stretched linearly (a level that already passes the
// target stays as it is). Where several pixels share the threshold's alpha
// and only some of them may pass (small levels of a fence, whose alpha is
// nearly even), an ordered dither picks which, so the passing pixels spread
// evenly.
void keepCoverage(RgbaImage& level, uint64_t target)
{
    uint64_t histogram[257] = {};
    for (size_t i = 3; i < level.pixels.size(); i += 4)
        ++histogram[level.pixels[i]];
    // The alpha of the target-th highest pixel (256 when none may pass).
    unsigned threshold = 256;
    uint64_t above = 0; // pixels of alpha above the threshold
    while (target > 0 && above + histogram[threshold] < target) {
        above += histogram[threshold];
        --threshold;
    }
    const uint64_t passingAtThreshold = target - above;
    const bool split = passingAtThreshold < histogram[threshold];
    if (!split) {
        // Any threshold above the next lower alpha splits the pixels alike.
        unsigned lower = threshold;
        while (lower > 0 && histogram[lower - 1] == 0)
            --lower;
        threshold = std::clamp(128u, lower, threshold);
        if (threshold == 128)
            return;
    }

    uint8_t map[256];
    for (unsigned a = 0; a < 256; ++a)
        map[a] = static_cast<uint8_t>(a < threshold       ? a * 128 / threshold
                                      : threshold == 255 ? 255
                                                         : 128 + (a - threshold) * 127 / (255 - threshold));
    // The pixels at the threshold in dither order when only some of them
    // pass: a 4 x 4 Bayer matrix, then position; those after the ones that
    // pass fall just under 128.
    static const uint8_t bayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    std::vector<std::pair<uint8_t, size_t>> atThreshold;
    if (split)
        for (unsigned y = 0; y < level.height; ++y)
            for (unsigned x = 0; x < level.width; ++x) {
                const size_t pixel = size_t(y) * level.width + x;
                if (level.pixels[pixel * 4 + 3] == threshold)
                    atThreshold.emplace_back(bayer[(y & 3) * 4 + (x & 3)], pixel);
            }
    std::sort(atThreshold.begin(), atThreshold.end());
    for (size_t i = 3; i < level.pixels.size(); i += 4)
        level.pixels[i] = map[level.pixels[i]];
    for (size_t k = passingAtThreshold; k < atThreshold.size(); ++k)
        level.pixels[atThreshold[k].second * 4 + 3] = 127;
}

// Level 0 as stb_image_resize's 8-bit sRGB resizer decodes it: colour
// through its sRGB table, alpha over 255 plus its epsilon, colour times that
// alpha.
std::vector<float> linearPremultiplied(const RgbaImage& image)
{
    std::vector<float> linear(image.pixels.size());
    for (size_t p = 0; p < image.pixels.size(); p += 4) {
        float alpha = float(image.pixels[p + 3]) / stbir__max_uint8_as_float;
#ifndef STBIR_NO_ALPHA_EPSILON
        alpha += STBIR_ALPHA_EPSILON;
#endif
        for (size_t c = 0; c < 3; ++c)
            linear[p + c] = stbir__srgb_uchar_to_linear_float[image.pixels[p + c]] * alpha;
        linear[p + 3] = alpha;
    }
    return linear;
}

// A filtered level back to 8-bit sRGB as that resizer encodes it: colour
// divided by alpha (the epsilon is dropped by the rounding), then through its
// sRGB encoder; alpha clamped, scaled and rounded.
void encodeLevel(const std::vector<float>& linear, RgbaImage& level)
{
    for (size_t p = 0; p < level.pixels.size(); p += 4) {
        const float alpha = linear[p + 3];
        const float reciprocal = alpha ? 1.0f / alpha : 0;
        for (size_t c = 0; c < 3; ++c)
            level.pixels[p + c] = stbir__linear_to_srgb_uchar(linear[p + c] * reciprocal);
        level.pixels[p + 3] = static_cast<uint8_t>(static_cast<int>(stbir__saturate(alpha) * stbir__max_uint8_as_float + 0.5));
    }
}

} // namespace

unsigned fullChainLength(unsigned width, unsigned height)
{
    if (width == 0 || height == 0)
        return 0;
    unsigned levels = 1;
    for (unsigned side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

bool isCutOut(const RgbaImage& image)
{
    uint64_t nearEnds = 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        nearEnds += image.pixels[i] <= 16 || image.pixels[i] >= 255 - 16;
    return nearEnds * 5 >= uint64_t(image.pixels.size() / 4) * 4;
}

namespace {

// Resizes a w x h level out of the W x H picture at `in` in bands of output
// rows, looking at interrupt requests between them: one level of a large
// picture takes seconds in one call. Each band is stb_image_resize's own
// resize of the whole picture shifted by the band's first row (its
// subpixel form, the same scale), so the rows are the bytes one call for
// the whole level gives; a band recomputes only the picture rows its
// filter reaches beyond its own, and bands of at least 512 picture rows
// (or 32 level rows) keep that small.
bool resizeInBands(const void* in, unsigned W, unsigned H, void* out, unsigned w, unsigned h, stbir_datatype type,
                   int flags, stbir_colorspace space)
{
    const size_t rowBytes = size_t(w) * 4 * (type == STBIR_TYPE_FLOAT ? sizeof(float) : 1);
    const unsigned bandRows = std::max(32u, unsigned(uint64_t(h) * 512 / H));
    for (unsigned y0 = 0; y0 < h; y0 += bandRows) {
        if (y0 != 0)
            stopIfInterrupted();
        const unsigned rows = std::min(bandRows, h - y0);
        if (!stbir_resize_subpixel(in, int(W), int(H), 0, static_cast<uint8_t*>(out) + y0 * rowBytes, int(w),
                                   int(rows), 0, type, 4, 3, flags, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                   STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, space, nullptr, float(w) / float(W),
                                   float(h) / float(H), 0.0f, float(y0)))
            return false;
    }
    return true;
}

} // namespace

std::vector<RgbaImage> buildMipChain(const RgbaImage& level0, unsigned levelCount, bool oneBitAlpha, unsigned threads)
{
    const uint64_t pixels0 = uint64_t(level0.width) * level0.height;
    if (pixels0 == 0 || level0.pixels.size() != pixels0 * 4)
        throw RsString("a picture without pixels has no levels");
    const unsigned fullLength = fullChainLength(level0.width, level0.height);
    if (levelCount == 0 || levelCount > fullLength)
        throw RsString("a picture of its size has 1 to %u levels, not %u", 96, fullLength, levelCount);

    const bool cutOut = oneBitAlpha || isCutOut(level0);
    const uint64_t covered0 = cutOut ? coveredPixels(level0) : 0;
    std::vector<RgbaImage> chain(levelCount);
    // Level 0 as floats takes four times its own memory, for every picture
    // being filtered at once; beyond 2048 x 2048 pixels (64 MiB), or when
    // that memory is not there, each level is resized from the 8-bit pixels
    // instead, which gives the same bytes more slowly.
    std::vector<float> linear0;
    if (levelCount > 1 && pixels0 <= 2048 * 2048) {
        try {
            linear0 = linearPremultiplied(level0);
        } catch (const std::bad_alloc&) {
            linear0.clear();
        }
    }
    try {
        chain[0] = level0;
        for (unsigned i = 1; i < levelCount; ++i) {
            chain[i].width = levelSide(level0.width, i);
            chain[i].height = levelSide(level0.height, i);
            chain[i].pixels.resize(size_t(chain[i].width) * chain[i].height * 4);
        }
    } catch (const std::bad_alloc&) {
        throw RsString("the levels of a %u x %u picture don't fit in memory", 96, level0.width, level0.height);
    }

    // Each level is filtered from level 0 alone, so the levels may go to any
    // thread in any order; an interrupt request is looked at before each and
    // between its bands.
    // Level 0's buffer is already linear and weighted by alpha, so the
    // resizer is told so (premultiplied, linear) and only filters.
    auto filterLevel = [&](RgbaImage& level) {
        // stb_image_resize's only failure is its buffers; the calls below
        // throw std::bad_alloc for it.
        if (!linear0.empty()) {
            std::vector<float> linear(level.pixels.size());
            if (!resizeInBands(linear0.data(), level0.width, level0.height, linear.data(), level.width, level.height,
                               STBIR_TYPE_FLOAT, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_COLORSPACE_LINEAR))
                throw std::bad_alloc();
            encodeLevel(linear, level);
        } else if (!resizeInBands(level0.pixels.data(), level0.width, level0.height, level.pixels.data(), level.width,
                                  level.height, STBIR_TYPE_UINT8, 0, STBIR_COLORSPACE_SRGB)) {
            throw std::bad_alloc();
        }
        if (cutOut) {
            // The nearest whole number of pixels to level 0's share.
            const uint64_t pixels = uint64_t(level.width) * level.height;
            keepCoverage(level, (covered0 * pixels * 2 + pixels0) / (pixels0 * 2));
            if (oneBitAlpha)
                for (size_t p = 3; p < level.pixels.size(); p += 4)
                    level.pixels[p] = level.pixels[p] >= 128 ? 0xFF : 0;
        }
    };
    // Small pictures' levels take less than handing them out would.
    const unsigned width = pixels0 < 256 * 256 ? 1 : threads;
    try {
        forEachOnThreads(levelCount - 1, width, [&](size_t i) {
            stopIfInterrupted();
            filterLevel(chain[i + 1]);
        });
    } catch (const std::bad_alloc&) {
        throw RsString("the levels of a %u x %u picture could not be filtered: out of memory", 96, level0.width,
                       level0.height);
    }
    return chain;
}
