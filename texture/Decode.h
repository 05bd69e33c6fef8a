// Any level of any texture as 8-bit RGBA rows: DXT blocks through libsquish,
// the one DXT decoder of the project, 32-bit pixels reordered from blue,
// green, red, alpha, and the 16-bit and luminance pixels of texture natives
// widened. Previews, exports, imports from TXDs and the tests decode
// through it.
#pragma once

#include <cstdint>
#include <vector>

#include "texture/PixelFormat.h"
#include "texture/RasterTexture.h"

struct RgbaImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> pixels; // width × height × 4 bytes, red first, rows top to bottom
};

// The size of level `level` of a texture: each side halves per level and
// stops at 1.
inline unsigned levelSide(unsigned side, unsigned level) { return level >= 32 || (side >> level) == 0 ? 1 : side >> level; }

// Decodes the `size` bytes of level `level` of `texture`, whose sides are
// those of level 0 halved `level` times; throws RsString when the bytes are
// too few for its size and format. X8R8G8B8 pixels come out opaque; rows of
// 16- and 8-bit pixels are read padded to 4 bytes (levelBytes), or back to
// back when the level holds exactly that.
RgbaImage decodeLevel(const RsTexture& texture, unsigned level, const uint8_t* data, unsigned size);

// Decodes a `width` x `height` image of `format`; `name` and `level` only
// name the texture in messages.
RgbaImage decodePixels(PixelFormat format, unsigned width, unsigned height, const uint8_t* data, unsigned size,
                       const char* name, unsigned level = 0);
