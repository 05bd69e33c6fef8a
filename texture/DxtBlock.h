// One DXT block from 16 RGBA pixels: the colour block (texture/Bc1Encoder)
// and, for DXT3 and DXT5, the alpha block before it.
#pragma once

#include <cstdint>

#include "texture/PixelFormat.h"

// Encodes the 4 x 4 pixels `rgba` (rows top to bottom, 4 bytes a pixel) into
// blockBytes(format) bytes at `out`. Bit i of `mask` is set where pixel i
// lies inside the level; the others are copies that the fit leaves out.
void encodeDxtBlock(const uint8_t rgba[64], int mask, PixelFormat format, uint8_t* out);
