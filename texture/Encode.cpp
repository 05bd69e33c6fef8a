// Encoding RGBA levels into DXT blocks and 32-bit pixels. A DXT level is
// encoded block by block (texture/DxtBlock), each block alone, so that rows
// of blocks may go to any thread.
#include "texture/Encode.h"

#include <algorithm>
#include <cstring>

#include "core/RsString.h"
#include "core/Interruption.h"
#include "core/WorkThreads.h"
#include "texture/DxtBlock.h"

namespace {

void copyBlock(const RgbaImage& level, unsigned bx, unsigned by, uint8_t rgba[64], int& mask)
{
    mask = 0;
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x) {
            const unsigned px = std::min(bx * 4 + x, level.width - 1), py = std::min(by * 4 + y, level.height - 1);
            if (bx * 4 + x < level.width && by * 4 + y < level.height)
                mask |= 1 << (y * 4 + x);
            std::memcpy(rgba + (y * 4 + x) * 4, level.pixels.data() + (size_t(py) * level.width + px) * 4, 4);
        }
}

// 8-bit channels narrowed to n bits, rounded to nearest: the inverse of
// the decoder's widening on every value widening gives.
inline unsigned narrow(unsigned value, unsigned bits)
{
    const unsigned top = (1u << bits) - 1;
    return (value * top + 127) / 255;
}

// Luminance of an sRGB pixel with the ITU-R BT.601 weights (0.299, 0.587,
// 0.114 in 1/256), rounded; a grey pixel keeps its value.
inline unsigned luminance(const uint8_t* rgba) { return (77u * rgba[0] + 150u * rgba[1] + 29u * rgba[2] + 128) >> 8; }

// An RGBA level as 16-bit or luminance pixels, rows padded to whole words
// with zeros (rowBytes).
void packLevel(const RgbaImage& level, PixelFormat format, uint8_t* out)
{
    const size_t pitch = static_cast<size_t>(rowBytes(format, level.width));
    for (unsigned y = 0; y < level.height; ++y) {
        const uint8_t* in = level.pixels.data() + size_t(y) * level.width * 4;
        uint8_t* row = out + y * pitch;
        for (unsigned x = 0; x < level.width; ++x, in += 4) {
            unsigned v;
            switch (format) {
            case PixelFormat::l8:
                row[x] = static_cast<uint8_t>(luminance(in));
                continue;
            case PixelFormat::r5g6b5:
                v = narrow(in[0], 5) << 11 | narrow(in[1], 6) << 5 | narrow(in[2], 5);
                break;
            case PixelFormat::a1r5g5b5:
            case PixelFormat::x1r5g5b5:
                v = narrow(in[0], 5) << 10 | narrow(in[1], 5) << 5 | narrow(in[2], 5);
                if (format == PixelFormat::x1r5g5b5 || in[3] >= 128)
                    v |= 0x8000;
                break;
            case PixelFormat::a4r4g4b4:
                v = narrow(in[3], 4) << 12 | narrow(in[0], 4) << 8 | narrow(in[1], 4) << 4 | narrow(in[2], 4);
                break;
            default: // A8L8
                v = unsigned(in[3]) << 8 | luminance(in);
                break;
            }
            row[x * 2] = static_cast<uint8_t>(v);
            row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

// DXT2 and DXT4 store colour multiplied by alpha (rounded to nearest).
RgbaImage premultiplied(const RgbaImage& level)
{
    RgbaImage out = level;
    for (size_t i = 0; i < out.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            out.pixels[i + c] = static_cast<uint8_t>((out.pixels[i + c] * out.pixels[i + 3] + 127) / 255);
    return out;
}

} // namespace

std::vector<uint8_t> encodeLevel(const RgbaImage& level, PixelFormat format, unsigned threads)
{
    if (level.width == 0 || level.height == 0)
        throw RsString("a picture without pixels can't be encoded");
    const uint64_t pixelCount = uint64_t(level.width) * level.height;
    if (level.pixels.size() != pixelCount * 4)
        throw RsString("a picture of %u x %u pixels doesn't hold 4 bytes a pixel", 96, level.width, level.height);

    if (format == PixelFormat::dxt2 || format == PixelFormat::dxt4)
        return encodeLevel(premultiplied(level), format == PixelFormat::dxt2 ? PixelFormat::dxt3 : PixelFormat::dxt5,
                           threads);
    std::vector<uint8_t> out(static_cast<size_t>(levelBytes(format, level.width, level.height)));
    if (isPacked(format)) {
        packLevel(level, format, out.data());
        return out;
    }
    if (!isDxt(format)) {
        const uint8_t opaque = format == PixelFormat::x8r8g8b8 ? 0xFF : 0;
        const uint8_t* in = level.pixels.data();
        for (uint64_t i = 0; i < pixelCount; ++i) {
            out[i * 4 + 0] = in[i * 4 + 2];
            out[i * 4 + 1] = in[i * 4 + 1];
            out[i * 4 + 2] = in[i * 4 + 0];
            out[i * 4 + 3] = static_cast<uint8_t>(in[i * 4 + 3] | opaque);
        }
        return out;
    }

    const unsigned blocksAcross = (level.width + 3) / 4, blocksDown = (level.height + 3) / 4;
    const size_t blockSize = blockBytes(format);
    // Each block is encoded alone, so the rows may go to any thread in any
    // order. A work item is a band of rows of at least 256 blocks (a few
    // milliseconds), and an interrupt request is looked at before each band.
    const unsigned bandRows = std::max(1u, 256 / blocksAcross);
    const unsigned bands = (blocksDown + bandRows - 1) / bandRows;
    forEachOnThreads(bands, threads, [&](size_t band) {
        stopIfInterrupted();
        uint8_t rgba[64];
        int mask;
        const unsigned first = static_cast<unsigned>(band) * bandRows;
        const unsigned end = std::min(blocksDown, first + bandRows);
        for (unsigned by = first; by < end; ++by)
            for (unsigned bx = 0; bx < blocksAcross; ++bx) {
                copyBlock(level, bx, by, rgba, mask);
                encodeDxtBlock(rgba, mask, format, out.data() + (size_t(by) * blocksAcross + bx) * blockSize);
            }
    });
    return out;
}

bool hasPartialAlpha(const RgbaImage& image)
{
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 0 && image.pixels[i] != 0xFF)
            return true;
    return false;
}
