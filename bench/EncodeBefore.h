// The DXT encoder as it was before texture/Bc1Encoder, for before-and-after
// figures in one run (benchmark only).
#pragma once

#include <cstdint>
#include <vector>

#include "texture/Decode.h"
#include "texture/PixelFormat.h"

// A DXT level, on the calling thread.
std::vector<uint8_t> encodeLevelBefore(const RgbaImage& level, PixelFormat format);
