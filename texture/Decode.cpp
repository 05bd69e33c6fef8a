// Decoding texture levels into RGBA.
//
// DXT blocks are decoded by libsquish, whose rounding is therefore the
// project's: 5:6:5 colours widen by repeating their top bits (r8 = r5 << 3 |
// r5 >> 2, g8 = g6 << 2 | g6 >> 4); the two inner colours of a four-colour
// block are (2a + b) / 3 and (a + 2b) / 3 per channel, rounded down; a DXT1
// block whose first colour is not above its second has three colours, the
// third (a + b) / 2 rounded down, and transparent black for index 3. The
// colour blocks of DXT2..5 always have four colours. DXT3 alpha widens 4 bits
// by repetition (a8 = a4 * 17); DXT5 alpha interpolates ((7 - i) a0 + i a1) / 7
// (eight values) or ((5 - i) a0 + i a1) / 5 with 0 and 255 (six values),
// rounded down. DXT2 and DXT4 hold colour premultiplied by alpha: it is
// divided out again (rounded to nearest, kept at 255).
//
// 16-bit channels widen by repeating their top bits as DXT's 5:6:5 colours
// do (a 4-bit one times 17, a 1-bit alpha to 0 or 255); luminance becomes
// grey.
#include "texture/Decode.h"

#include <algorithm>
#include <cstring>

#include <squish.h>

#include "core/RsString.h"

namespace {

inline uint8_t widen5(unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
inline uint8_t widen6(unsigned v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// One row of a 16-bit or luminance format into RGBA.
void decodePackedRow(PixelFormat format, const uint8_t* in, unsigned width, uint8_t* out)
{
    for (unsigned x = 0; x < width; ++x, out += 4) {
        if (format == PixelFormat::l8) {
            out[0] = out[1] = out[2] = in[x];
            out[3] = 0xFF;
            continue;
        }
        const unsigned v = unsigned(in[x * 2]) | unsigned(in[x * 2 + 1]) << 8;
        switch (format) {
        case PixelFormat::r5g6b5:
            out[0] = widen5(v >> 11 & 31);
            out[1] = widen6(v >> 5 & 63);
            out[2] = widen5(v & 31);
            out[3] = 0xFF;
            break;
        case PixelFormat::a1r5g5b5:
        case PixelFormat::x1r5g5b5:
            out[0] = widen5(v >> 10 & 31);
            out[1] = widen5(v >> 5 & 31);
            out[2] = widen5(v & 31);
            out[3] = format == PixelFormat::x1r5g5b5 || (v & 0x8000) ? 0xFF : 0;
            break;
        case PixelFormat::a4r4g4b4:
            out[0] = static_cast<uint8_t>((v >> 8 & 15) * 17);
            out[1] = static_cast<uint8_t>((v >> 4 & 15) * 17);
            out[2] = static_cast<uint8_t>((v & 15) * 17);
            out[3] = static_cast<uint8_t>((v >> 12) * 17);
            break;
        default: // A8L8
            out[0] = out[1] = out[2] = static_cast<uint8_t>(v);
            out[3] = static_cast<uint8_t>(v >> 8);
            break;
        }
    }
}

// Premultiplied colour divided by alpha, rounded to nearest and kept at 255,
// for every alpha and colour: one look-up a channel.
struct Unpremultiplied {
    uint8_t of[256][256];
    Unpremultiplied()
    {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c)
                of[a][c] = static_cast<uint8_t>(a == 0 || a == 255 ? c : std::min(255u, (c * 255u + a / 2) / a));
    }
};

// Divides premultiplied colour by its alpha.
void unpremultiply(uint8_t* rgba, size_t pixelCount)
{
    static const Unpremultiplied table;
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        const uint8_t* row = table.of[rgba[3]];
        rgba[0] = row[rgba[0]];
        rgba[1] = row[rgba[1]];
        rgba[2] = row[rgba[2]];
    }
}

} // namespace

RgbaImage decodePixels(PixelFormat format, unsigned width, unsigned height, const uint8_t* data, unsigned size,
                       const char* name, unsigned level)
{
    if (width == 0 || height == 0)
        throw RsString("texture %s has no pixels", 64, name);
    const uint64_t pixelCount = uint64_t(width) * height;
    // Rows of pixels are padded to whole words; a level stored with rows
    // that are not (as some tools write levels narrower than a word) is
    // read with its rows back to back.
    uint64_t pitch = rowBytes(format, width);
    if (size < levelBytes(format, width, height) && !isDxt(format) &&
        size >= unpaddedRowBytes(format, width) * height)
        pitch = unpaddedRowBytes(format, width);
    else if (size < levelBytes(format, width, height))
        throw RsString("texture %s: level %u holds %u bytes, fewer than its size and format need", 96, name, level,
                       size);

    // The level held at least the bytes it needs, so the image is at most 8
    // times the file's size (DXT1: 8 bytes for 16 pixels of 4 bytes).
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(pixelCount) * 4);
    uint8_t* out = image.pixels.data();
    if (isPacked(format)) {
        for (unsigned y = 0; y < height; ++y)
            decodePackedRow(format, data + y * pitch, width, out + size_t(y) * width * 4);
    } else if (!isDxt(format)) {
        const uint8_t opaque = hasAlphaOf(format) ? 0 : 0xFF;
        for (uint64_t i = 0; i < pixelCount; ++i) {
            const uint8_t* bgra = data + i * 4;
            out[i * 4 + 0] = bgra[2];
            out[i * 4 + 1] = bgra[1];
            out[i * 4 + 2] = bgra[0];
            out[i * 4 + 3] = static_cast<uint8_t>(bgra[3] | opaque);
        }
    } else {
        // DXT2 and DXT4 are the premultiplied-alpha twins of DXT3 and DXT5:
        // their blocks decode alike, then the colour is divided by alpha.
        const int flags = format == PixelFormat::dxt1                                    ? squish::kDxt1
                          : format == PixelFormat::dxt2 || format == PixelFormat::dxt3 ? squish::kDxt3
                                                                                       : squish::kDxt5;
        // Block by block: the packaged libsquish runs DecompressImage on
        // OpenMP threads whose spinning costs far more than small levels
        // take to decode.
        const unsigned blocksAcross = (width + 3) / 4, blocksDown = (height + 3) / 4;
        const size_t blockSize = blockBytes(format);
        uint8_t block[16 * 4];
        for (unsigned by = 0; by < blocksDown; ++by)
            for (unsigned bx = 0; bx < blocksAcross; ++bx) {
                squish::Decompress(block, data + (size_t(by) * blocksAcross + bx) * blockSize, flags);
                const unsigned columns = std::min(4u, width - bx * 4), rows = std::min(4u, height - by * 4);
                for (unsigned y = 0; y < rows; ++y)
                    std::memcpy(out + ((size_t(by) * 4 + y) * width + bx * 4) * 4, block + y * 16, columns * 4);
            }
        if (format == PixelFormat::dxt2 || format == PixelFormat::dxt4)
            unpremultiply(out, static_cast<size_t>(pixelCount));
    }
    return image;
}

RgbaImage decodeLevel(const RsTexture& texture, unsigned level, const uint8_t* data, unsigned size)
{
    const char* name = texture.name.c_str();
    if (texture.width == 0 || texture.height == 0)
        throw RsString("texture %s has no pixels", 64, name);
    std::optional<PixelFormat> format = pixelFormatOf(texture);
    if (!format)
        throw RsString("texture %s has the unknown DXT version %u", 64, name, static_cast<unsigned>(texture.dxtVersion));
    return decodePixels(*format, levelSide(texture.width, level), levelSide(texture.height, level), data, size, name,
                        level);
}
