// Writes PS2 TXDs (texture natives of platform "PS2\0") from pixels, as the
// games' PS2 files lay them out: the name and mask strings, a 64-byte raster
// header, every level in its GS transfer rectangle (swizzled where the layout
// says so, behind a GS packet in layout version 2) and the CLUT. Written from
// the storage side (which texel does stored byte k hold?), apart from the
// reader, which asks the opposite question.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

struct Ps2TxdTexture {
    std::string name = "tex";
    std::string mask;
    uint32_t width = 0, height = 0;
    unsigned depth = 8;            // 4, 8: palette indices; 16, 24, 32: colours
    uint32_t rasterFormat = 0x2504; // as stored (PS2 keeps raster type 4 in the low byte)
    // Each level's texels in rows, level i of max(1, w >> i) x max(1, h >> i):
    // one index a byte (4, 8), or the stored colour bytes (16: A1B5G5R5 a
    // little-endian u16; 24: R, G, B; 32: R, G, B, A with alpha 0..128).
    std::vector<Bytes> levels;
    // The CLUT in index order, 2 or 4 bytes an entry as stored (2^depth
    // entries); the writer puts a 256-entry one in CSM1 order.
    Bytes palette;
    unsigned layout = 2;                 // raster layout version: 0, 1 or 2
    std::optional<bool> swizzled;        // default: as layout and stamp call for
    uint32_t stamp = 0x1803FFFF;         // of every chunk of the native
    uint32_t filterFlags = 0x1102;
    unsigned padding = 0;                // bytes after the last level, inside pixelSize
    std::optional<unsigned> levelField;  // default: the level count (written as MXL = count - 1)
};

// Where the writer put things in a native, for tests that damage one.
struct Ps2NativeLayout {
    size_t rasterHeader = 0; // offset of the 64-byte raster header
    size_t data = 0;         // offset of the raster data (the first level's packet or texels)
    size_t palette = 0;      // offset of the palette (its packet in layout 2); 0 without one
};

// Whether the layout and stamp swizzle a texture of `depth` bits: layout 1
// and 2 the 8-bit ones, layout 2 the 4-bit ones from RenderWare 3.1.0.1 on.
bool ps2Swizzled(unsigned layout, unsigned depth, uint32_t stamp);

// The texture native chunk (type 0x15), closed by an extension holding a sky
// mipmap chunk as the games' files have.
Bytes ps2NativeChunk(const Ps2TxdTexture& texture, Ps2NativeLayout* layout = nullptr);

// A whole dictionary: count and device id 6, the natives, an empty extension.
Bytes ps2Txd(const std::vector<Ps2TxdTexture>& textures, uint32_t stamp = 0x1803FFFF);

// What a reader must make of level `level`: blue, green, red, alpha pixels,
// alpha at full scale (opaque for C888 formats).
Bytes ps2ExpectedPixels(const Ps2TxdTexture& texture, unsigned level);

// A texture of noise of every level (each side halving down to 1), with a
// palette of noise for 4 and 8 bits; alpha on the PS2's scale.
Ps2TxdTexture ps2NoiseTexture(uint32_t width, uint32_t height, unsigned depth, uint32_t rasterFormat,
                              unsigned levelCount, unsigned seed);

} // namespace korvel_test
