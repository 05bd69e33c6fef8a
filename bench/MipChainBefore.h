// buildMipChain as it was before it decoded level 0 once for every level: the
// reference of bench/MipChainBench.
#pragma once

#include <vector>

#include "texture/Decode.h"

std::vector<RgbaImage> buildMipChainBefore(const RgbaImage& level0, unsigned levelCount, bool oneBitAlpha,
                                           unsigned threads);
