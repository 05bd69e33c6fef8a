// Level 0 of a texture as 8-bit RGBA rows, for previews: DXT blocks decoded
// with libsquish, 32-bit pixels reordered from blue, green, red, alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "texture/RasterTexture.h"

struct RgbaImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> pixels; // width × height × 4 bytes, rows top to bottom
};

// Decodes the `size` bytes of level 0 of `texture`; throws RsString when they
// are too few for its size and format. X8R8G8B8 pixels come out opaque.
RgbaImage decodeLevel0(const RsTexture& texture, const uint8_t* data, unsigned size);
