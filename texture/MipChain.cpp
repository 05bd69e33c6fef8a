// A first level chain: each level the 2 x 2 average of the one above.
#include "texture/MipChain.h"

#include <algorithm>

unsigned fullChainLength(unsigned width, unsigned height)
{
    unsigned levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

std::vector<RgbaImage> buildMipChain(const RgbaImage& level0, unsigned levelCount, bool)
{
    std::vector<RgbaImage> chain{level0};
    while (chain.size() < levelCount) {
        const RgbaImage& above = chain.back();
        RgbaImage next;
        next.width = above.width > 1 ? above.width / 2 : 1;
        next.height = above.height > 1 ? above.height / 2 : 1;
        next.pixels.resize(size_t(next.width) * next.height * 4);
        for (unsigned y = 0; y < next.height; ++y)
            for (unsigned x = 0; x < next.width; ++x)
                for (unsigned c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (unsigned dy = 0; dy < 2; ++dy)
                        for (unsigned dx = 0; dx < 2; ++dx) {
                            const unsigned sx = std::min(x * 2 + dx, above.width - 1);
                            const unsigned sy = std::min(y * 2 + dy, above.height - 1);
                            sum += above.pixels[(size_t(sy) * above.width + sx) * 4 + c];
                        }
                    next.pixels[(size_t(y) * next.width + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
        chain.push_back(std::move(next));
    }
    return chain;
}
