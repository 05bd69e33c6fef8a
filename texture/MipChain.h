// A texture's level chain made from level 0.
#pragma once

#include <vector>

#include "texture/Decode.h"

// Levels from width x height down to 1 x 1.
unsigned fullChainLength(unsigned width, unsigned height);

// `levelCount` levels, level 0 first (a copy of `level0`).
std::vector<RgbaImage> buildMipChain(const RgbaImage& level0, unsigned levelCount, bool oneBitAlpha = false);
