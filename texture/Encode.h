// RGBA levels into the stored form of a texture: DXT blocks or 32-bit pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "texture/Decode.h"
#include "texture/PixelFormat.h"

// The blocks (DXT1, DXT3, DXT5) or blue, green, red, alpha pixels (32-bit)
// of `level`.
std::vector<uint8_t> encodeLevel(const RgbaImage& level, PixelFormat format, unsigned threads = 0);

// Whether any alpha of `image` is neither 0 nor 255.
bool hasPartialAlpha(const RgbaImage& image);
