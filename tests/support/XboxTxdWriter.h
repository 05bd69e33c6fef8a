// Writes Xbox TXDs (texture natives of platform 5) from pixels, as the Xbox
// ports lay them out: the 92-byte header, the palette, and every level back
// to back without size prefixes, DXT blocks in rows of blocks and everything
// else swizzled. Written from the storage side (which texel does stored
// element k hold?), apart from the reader, which asks the opposite question.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

struct XboxTxdTexture {
    std::string name = "tex";
    std::string mask;
    uint16_t width = 0, height = 0;
    uint32_t rasterFormat = 0x0500; // as stored: C8888, C565, PAL8 | C8888, ...
    unsigned depth = 32;            // 32, 16, 8 (PAL8, PAL4 a byte, LUM8) or 4 (PAL4 two a byte)
    uint8_t compression = 0;        // Xbox D3DFORMAT of DXT levels: 0x0C, 0x0E, 0x0F; 0 none
    uint16_t hasAlpha = 0;
    // Each level in rows, level i of max(1, w >> i) x max(1, h >> i): DXT
    // blocks as stored; otherwise one element a pixel of depth / 8 bytes as
    // stored (32: B, G, R, A; 16: a little-endian u16), one index a byte for
    // palettes.
    std::vector<Bytes> levels;
    Bytes palette;                     // as stored: B, G, R, A entries, 1024 (PAL8) or 128 (PAL4) bytes
    std::optional<uint8_t> levelField; // default: the level count
    std::optional<uint32_t> totalSize; // the header's field; default: the levels' bytes rounded up to 4
    uint32_t stamp = 0x00000350;       // 3.5.0.0 in the old form, as the Xbox ports have
    uint32_t filterFlags = 0x1102;
};

// The texture native chunk (type 0x15), closed by an empty extension.
Bytes xboxNativeChunk(const XboxTxdTexture& texture);

// A whole dictionary: count and device id 0, the natives, an empty extension.
Bytes xboxTxd(const std::vector<XboxTxdTexture>& textures, uint32_t stamp = 0x00000350);

// Level `level` as a reader gives it in output form: DXT blocks as stored,
// 16- and 8-bit pixels in rows padded to whole 32-bit words, 32-bit pixels
// in rows, palette indices as their B, G, R, A colours (alpha 255 for a C888
// palette).
Bytes xboxExpectedLevel(const XboxTxdTexture& texture, unsigned level);

// A texture of noise of `levelCount` levels (each side halving down to 1)
// and, palettised, of a palette of noise whose indices keep to 16 colours for
// PAL4.
XboxTxdTexture xboxNoiseTexture(uint16_t width, uint16_t height, unsigned depth, uint32_t rasterFormat,
                                uint8_t compression, unsigned levelCount, unsigned seed);

} // namespace korvel_test
