// Pictures back into stored texture data: an RGBA level becomes DXT1/3/5
// blocks (texture/DxtBlock: each block fitted to the palette the decoder
// rebuilds), 32-bit pixels, or the 16-bit and luminance pixels of texture
// natives. Every writer that takes a picture encodes through here.
#pragma once

#include <cstdint>
#include <vector>

#include "texture/Decode.h"
#include "texture/PixelFormat.h"

// The stored bytes of `level` in `format`: DXT blocks, row by row of 4 x 4
// blocks (levelBytes(format, width, height) bytes), or 32-bit pixels in blue,
// green, red, alpha order (X8R8G8B8 stores alpha 255). DXT1 has one-bit
// alpha: pixels of alpha below 128 become the block's transparent entry.
// DXT2 and DXT4 blocks are made as DXT3 and DXT5 ones of the colours
// multiplied by alpha, which the decoder divides out. 16-bit channels are
// rounded to nearest (A1R5G5B5 alpha at 128), L8 takes the BT.601
// luminance, A8L8 that and alpha; their rows are padded to 4 bytes with zeros.
// Bands of block rows are encoded on the shared pool, at most `threads` at
// once (0: as many as it has; 1: on the calling thread alone); the bytes do
// not depend on how many. Throws RsString for an empty level or one whose
// pixel bytes don't match its sides, and "interrupted" once an interrupt
// request came (looked at between bands).
std::vector<uint8_t> encodeLevel(const RgbaImage& level, PixelFormat format, unsigned threads = 0);

// Whether any pixel has an alpha other than 0 and 255: such a picture needs
// DXT3, DXT5 or A8R8G8B8, as DXT1 keeps only one bit of alpha.
bool hasPartialAlpha(const RgbaImage& image);
