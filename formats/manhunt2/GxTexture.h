// The texture formats of the Wii's GX unit, as embedded TPL images hold them:
// every level cut into tiles (left to right, then top to bottom, pixels in
// rows inside a tile), padded to whole tiles. CMPR is not decoded here: it is
// DXT1 in another block order (Cmpr.h).
#pragma once

#include <cstdint>

namespace gx {

constexpr uint32_t i4 = 0, i8 = 1, ia4 = 2, ia8 = 3, rgb565 = 4, rgb5a3 = 5, rgba8 = 6, c4 = 8, c8 = 9, c14x2 = 10,
                   cmpr = 14;

// "I4", "CMPR", ...; nullptr for an id that names no GX format.
const char* formatName(uint32_t format);
// C4, C8 and C14X2: indices into a TPL palette.
bool isPalette(uint32_t format);

// Bytes of a w x h level, padded to whole tiles; 0 for an unknown or
// palette format. 64-bit: sides come from 16-bit fields.
uint64_t levelBytes(uint32_t format, unsigned width, unsigned height);

// Decodes a level of I4, I8, IA4, IA8, RGB565, RGB5A3 or RGBA8 (`src` holds
// levelBytes) into width x height pixels, bytes blue, green, red, alpha.
// Fields narrower than 8 bits widen by repeating their bits.
void decodeLevel(uint32_t format, const uint8_t* src, unsigned width, unsigned height, uint8_t* bgra);

// Encodes width x height pixels (bytes red, green, blue, alpha) into a
// level of I4, I8, IA4, IA8, RGB565, RGB5A3 or RGBA8 at `dst` (levelBytes
// bytes; the tile padding is zero). Each field keeps the top bits of its
// byte, so decoding gives back every value the format can hold; intensity is
// the mean of red, green and blue. RGB5A3 takes RGB 5:5:5 where a pixel is
// opaque, else alpha 3 bits and RGB 4:4:4.
void encodeLevel(uint32_t format, const uint8_t* rgba, unsigned width, unsigned height, uint8_t* dst);

} // namespace gx
