// GX tile decoding. Each format is one pass over the stored tiles that writes
// the pixels inside the level and skips the tile padding.
#include "formats/manhunt2/GxTexture.h"

#include <cstddef>
#include <cstring>

namespace gx {

namespace {

// Sides in pixels and the stored size in bytes; the size is width x height at the format's bit
// depth, so 8 x 8 pixels of 4 bits make 32 bytes.
struct Tile {
    unsigned width, height, bytes;
};

// Returns false and leaves `tile` unset for palette formats and unknown ids, so callers must test
// the result before using it. CMPR gets a size here because levelBytes needs one, though its
// pixels are not handled below.
bool tileOf(uint32_t format, Tile& tile)
{
    switch (format) {
    case i4:
    case cmpr:
        tile = {8, 8, 32};
        return true;
    case i8:
    case ia4:
        tile = {8, 4, 32};
        return true;
    case ia8:
    case rgb565:
    case rgb5a3:
        tile = {4, 4, 32};
        return true;
    case rgba8:
        tile = {4, 4, 64};
        return true;
    default:
        return false;
    }
}

// The widening functions expect `v` already masked to its field. Repeating the bits maps 0 to 0
// and the highest value to 255: here 7 gives 224 | 28 | 3 = 255, and 5 gives 182.
inline uint8_t widen3(unsigned v) { return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1)); }
inline uint8_t widen4(unsigned v) { return static_cast<uint8_t>(v * 17); }
inline uint8_t widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline uint8_t widen6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Writes blue first, whereas encodePixel reads red first, so decoded pixels need red and blue
// exchanged before they can be encoded again.
inline void put(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

// Pixel k (row by row) of one tile to BGRA.
void decodePixel(uint32_t format, const uint8_t* tile, unsigned k, uint8_t* out)
{
    switch (format) {
    case i4: {
        // High nibble: the left pixel.
        const uint8_t v = widen4((tile[k / 2] >> (k % 2 ? 0 : 4)) & 15);
        // Two pixels share a byte: with 0x3A in byte 0, pixel 0 gets 3 * 17 = 51 and pixel 1 gets
        // 10 * 17 = 170.
        put(out, v, v, v, 255);
        break;
    }
    case i8:
        put(out, tile[k], tile[k], tile[k], 255);
        break;
    // Alpha is the high nibble and intensity the low one: 0xF8 gives alpha 255 and intensity 136.
    case ia4: {
        const uint8_t v = widen4(tile[k] & 15);
        put(out, v, v, v, widen4(tile[k] >> 4));
        break;
    }
    case ia8: // alpha, then intensity
        put(out, tile[2 * k + 1], tile[2 * k + 1], tile[2 * k + 1], tile[2 * k]);
        break;
    case rgb565: {
        const unsigned v = (tile[2 * k] << 8) | tile[2 * k + 1];
        put(out, widen5(v >> 11), widen6((v >> 5) & 63), widen5(v & 31), 255);
        break;
    }
    case rgb5a3: {
        // Top bit set: RGB 5:5:5, opaque; clear: 3-bit alpha and RGB 4:4:4.
        const unsigned v = (tile[2 * k] << 8) | tile[2 * k + 1];
        if (v & 0x8000)
            put(out, widen5((v >> 10) & 31), widen5((v >> 5) & 31), widen5(v & 31), 255);
        else
            put(out, widen4((v >> 8) & 15), widen4((v >> 4) & 15), widen4(v & 15), widen3((v >> 12) & 7));
        break;
    }
    case rgba8: // (A, R) pairs in the first half of the tile, (G, B) in the second
        // Pixel 1 takes alpha and red from bytes 2 and 3, green and blue from bytes 34 and 35.
        put(out, tile[2 * k + 1], tile[32 + 2 * k], tile[32 + 2 * k + 1], tile[2 * k]);
        break;
    }
}

// One RGBA pixel into pixel k (row by row) of a tile.
void encodePixel(uint32_t format, const uint8_t* p, unsigned k, uint8_t* tile)
{
    const unsigned r = p[0], g = p[1], b = p[2], a = p[3];
    // Adding 1 rounds the mean to the nearest value: a sum of 254 gives 85, 253 gives 84. A grey
    // pixel keeps its exact value.
    const unsigned intensity = (r + g + b + 1) / 3;
    switch (format) {
    case i4:
        // The OR keeps the neighbour's nibble, so the tile must be zero before its first pixel;
        // encodeLevel clears it.
        tile[k / 2] |= static_cast<uint8_t>((intensity >> 4) << (k % 2 ? 0 : 4));
        break;
    case i8:
        tile[k] = static_cast<uint8_t>(intensity);
        break;
    case ia4:
        tile[k] = static_cast<uint8_t>((a & 0xF0) | (intensity >> 4));
        break;
    case ia8:
        tile[2 * k] = static_cast<uint8_t>(a);
        tile[2 * k + 1] = static_cast<uint8_t>(intensity);
        break;
    case rgb565: {
        const unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        tile[2 * k] = static_cast<uint8_t>(v >> 8);
        tile[2 * k + 1] = static_cast<uint8_t>(v);
        break;
    }
    case rgb5a3: {
        // An opaque pixel whose colour 4:4:4 holds exactly and 5:5:5 does
        // not is the alpha form's highest alpha, which also reads opaque.
        const bool fits5 = widen5(r >> 3) == r && widen5(g >> 3) == g && widen5(b >> 3) == b;
        // The multiples of 17 are exactly the values widen4 can produce.
        const bool fits4 = r % 17 == 0 && g % 17 == 0 && b % 17 == 0;
        // Opaque grey 17 would come back from 5 bits as 16, so it is stored as 0x7111, which
        // decodes to 17 with alpha 255. Black and white fit both forms and take the 5:5:5 one.
        const unsigned v = a == 255 && (fits5 || !fits4)
                               ? 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)
                               : ((a >> 5) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        tile[2 * k] = static_cast<uint8_t>(v >> 8);
        tile[2 * k + 1] = static_cast<uint8_t>(v);
        break;
    }
    case rgba8:
        tile[2 * k] = static_cast<uint8_t>(a);
        tile[2 * k + 1] = static_cast<uint8_t>(r);
        tile[32 + 2 * k] = static_cast<uint8_t>(g);
        tile[32 + 2 * k + 1] = static_cast<uint8_t>(b);
        break;
    }
}

} // namespace

// Palette formats have names too, so a name does not mean that decodeLevel accepts the format.
const char* formatName(uint32_t format)
{
    switch (format) {
    case i4:
        return "I4";
    case i8:
        return "I8";
    case ia4:
        return "IA4";
    case ia8:
        return "IA8";
    case rgb565:
        return "RGB565";
    case rgb5a3:
        return "RGB5A3";
    case rgba8:
        return "RGBA8";
    case c4:
        return "C4";
    case c8:
        return "C8";
    case c14x2:
        return "C14X2";
    case cmpr:
        return "CMPR";
    default:
        return nullptr;
    }
}

bool isPalette(uint32_t format) { return format == c4 || format == c8 || format == c14x2; }

uint64_t levelBytes(uint32_t format, unsigned width, unsigned height)
{
    Tile tile;
    if (!tileOf(format, tile))
        return 0;
    // Both tile counts round up: 10 x 5 pixels of RGB565 take 3 x 2 tiles, 192 bytes. The cast
    // comes first because a 65535 x 65535 RGBA8 level needs 2^34 bytes, too many for 32 bits.
    return uint64_t((width + tile.width - 1) / tile.width) * ((height + tile.height - 1) / tile.height) * tile.bytes;
}

void decodeLevel(uint32_t format, const uint8_t* src, unsigned width, unsigned height, uint8_t* bgra)
{
    Tile tile;
    // CMPR has a tile size but no case in decodePixel, so it is turned away here with `bgra`
    // untouched, as are palette and unknown formats.
    if (!tileOf(format, tile) || format == cmpr)
        return;
    const unsigned tilesAcross = (width + tile.width - 1) / tile.width;
    const unsigned tilesDown = (height + tile.height - 1) / tile.height;
    for (unsigned ty = 0; ty < tilesDown; ++ty)
        for (unsigned tx = 0; tx < tilesAcross; ++tx, src += tile.bytes)
            for (unsigned py = 0; py < tile.height; ++py) {
                const unsigned y = ty * tile.height + py;
                if (y >= height)
                    break;
                for (unsigned px = 0; px < tile.width; ++px) {
                    const unsigned x = tx * tile.width + px;
                    // Leaving the pixel loops early does not disturb `src`, which moves by a whole
                    // tile each time. At width 10 with 4-pixel tiles, the third tile yields x = 8
                    // and 9 and skips the rest.
                    if (x >= width)
                        break;
                    decodePixel(format, src, py * tile.width + px, bgra + (size_t(y) * width + x) * 4);
                }
            }
}

void encodeLevel(uint32_t format, const uint8_t* rgba, unsigned width, unsigned height, uint8_t* dst)
{
    Tile tile;
    if (!tileOf(format, tile) || format == cmpr)
        return;
    const unsigned tilesAcross = (width + tile.width - 1) / tile.width;
    const unsigned tilesDown = (height + tile.height - 1) / tile.height;
    // Clearing the whole level first zeroes the padding, which the loops never write, and gives
    // the I4 case the empty bytes it ORs into.
    std::memset(dst, 0, size_t(tilesAcross) * tilesDown * tile.bytes);
    for (unsigned ty = 0; ty < tilesDown; ++ty)
        for (unsigned tx = 0; tx < tilesAcross; ++tx, dst += tile.bytes)
            for (unsigned py = 0; py < tile.height; ++py) {
                const unsigned y = ty * tile.height + py;
                if (y >= height)
                    break;
                for (unsigned px = 0; px < tile.width; ++px) {
                    const unsigned x = tx * tile.width + px;
                    if (x >= width)
                        break;
                    encodePixel(format, rgba + (size_t(y) * width + x) * 4, py * tile.width + px, dst);
                }
            }
}

} // namespace gx
