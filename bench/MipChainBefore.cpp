// The level chain as it was built before level 0 was turned into linear
// light once for all levels: stb_image_resize's 8-bit sRGB resizer called
// from level 0 for every level. Kept, for the benchmarks only, as the
// reference that bench/MipChainBench times and compares byte for byte.
#include "bench/MipChainBefore.h"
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

} // namespace

std::vector<RgbaImage> buildMipChainBefore(const RgbaImage& level0, unsigned levelCount, bool oneBitAlpha, unsigned threads)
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
    // thread in any order; an interrupt request is looked at before each.
    auto filterLevel = [&](RgbaImage& level) {
        if (!stbir_resize_uint8_generic(level0.pixels.data(), static_cast<int>(level0.width),
                                        static_cast<int>(level0.height), 0, level.pixels.data(),
                                        static_cast<int>(level.width), static_cast<int>(level.height), 0, 4, 3, 0,
                                        STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr))
            throw std::bad_alloc(); // stb_image_resize's only failure: its buffers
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
