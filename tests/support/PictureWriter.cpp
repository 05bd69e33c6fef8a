// PNG chunks and DDS headers written byte by byte, as their formats define
// them; zlib compresses the PNG image data and checks its chunks.
#include "tests/support/PictureWriter.h"

#include <zlib.h>

#include <cstring>

namespace korvel_test {

namespace {

// Most significant byte first, the order PNG uses for chunk lengths, checksums and sizes: 13
// becomes 00 00 00 0D.
void putBE32(Bytes& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

void putLE32(Bytes& b, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

// The length field counts only the data, while the checksum covers the four type characters and
// the data. `type` must point to at least four characters.
void chunk(Bytes& file, const char* type, const Bytes& data)
{
    putBE32(file, static_cast<uint32_t>(data.size()));
    // Kept as an offset, not a pointer, because the inserts below may move the buffer.
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    putBE32(file, static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
}

// The filtered rows (filter type 0) of the pixels at x0 + k*dx, y0 + k*dy.
void appendRows(Bytes& raw, unsigned width, unsigned height, const Bytes& rgba, const PngOptions& options,
                unsigned x0, unsigned y0, unsigned dx, unsigned dy)
{
    // An Adam7 pass that holds no pixels must add nothing. In a picture 1 pixel wide the second
    // pass starts at x = 4; without this return it would still add a filter byte for each of its
    // rows.
    if (x0 >= width || y0 >= height)
        return;
    const unsigned channels = options.rgb ? 3 : 4;
    for (unsigned y = y0; y < height; y += dy) {
        raw.push_back(0);
        for (unsigned x = x0; x < width; x += dx)
            for (unsigned c = 0; c < channels; ++c) {
                // The source has four bytes a pixel even when `channels` is 3, so RGB output just
                // skips every fourth byte.
                const uint8_t v = rgba[(size_t(y) * width + x) * 4 + c];
                raw.push_back(v);
                // Doubling the byte scales it exactly to 16 bits: 0x80 becomes 0x8080 and 255
                // becomes 65535.
                if (options.bitDepth == 16)
                    raw.push_back(v);
            }
    }
}

} // namespace

Bytes pngFile(unsigned width, unsigned height, const Bytes& rgba, const PngOptions& options)
{
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBE32(header, width);
    putBE32(header, height);
    header.push_back(static_cast<uint8_t>(options.bitDepth));
    header.push_back(options.rgb ? 2 : 6);
    header.push_back(0); // deflate
    header.push_back(0); // adaptive filtering
    header.push_back(options.interlaced ? 1 : 0);
    chunk(file, "IHDR", header);
    if (!options.textureName.empty()) {
        // The zero byte separates the keyword from the text in a tEXt chunk. The text after it
        // gets no terminator, as the chunk length ends it.
        Bytes text(std::begin("Korvel texture"), std::end("Korvel texture")); // with its zero byte
        text.insert(text.end(), options.textureName.begin(), options.textureName.end());
        chunk(file, "tEXt", text);
    }
    Bytes raw;
    if (options.interlaced) {
        // Adam7: seven passes of an 8 x 8 grid.
        const unsigned passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        // Each pass is a small picture with its own filter bytes, and all of them share one zlib
        // stream. An 8 x 8 RGBA picture at 8 bits gives 15 rows and 64 pixels, so 15 + 256 = 271
        // raw bytes.
        for (const auto& p : passes)
            appendRows(raw, width, height, rgba, options, p[0], p[1], p[2], p[3]);
    } else {
        appendRows(raw, width, height, rgba, options, 0, 0, 1, 1);
    }
    // This is only the upper limit for the buffer. `compress` replaces it with the real length, to
    // which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    return file;
}

Bytes ddsFile(const std::string& fourCC, unsigned width, unsigned height, unsigned mipCount, const Bytes& levels,
              bool alpha)
{
    Bytes file = {'D', 'D', 'S', ' '};
    putLE32(file, 124);
    putLE32(file, 0x1007 | 0x20000); // caps, height, width, pixel format, mip count
    putLE32(file, height);
    putLE32(file, width);
    putLE32(file, 0); // pitch or linear size, not read
    putLE32(file, 0); // depth
    putLE32(file, mipCount);
    for (int i = 0; i < 11; ++i)
        putLE32(file, 0); // reserved
    putLE32(file, 32);    // pixel format size
    if (!fourCC.empty()) {
        // The pixel format is described by the four characters alone, so the bit count and the
        // four masks stay zero. `fourCC` must be exactly four characters long, or every later
        // field would shift.
        putLE32(file, 0x4);
        file.insert(file.end(), fourCC.begin(), fourCC.end());
        for (int i = 0; i < 5; ++i)
            putLE32(file, 0);
    } else {
        putLE32(file, alpha ? 0x41 : 0x40);
        putLE32(file, 0);
        putLE32(file, 32);
        // The masks apply to a little-endian word, so red at 0x00FF0000 is the third byte and the
        // stored order is blue, green, red, alpha.
        putLE32(file, 0x00FF0000);
        putLE32(file, 0x0000FF00);
        putLE32(file, 0x000000FF);
        putLE32(file, alpha ? 0xFF000000u : 0);
    }
    putLE32(file, mipCount > 1 ? 0x401008 : 0x1000);
    for (int i = 0; i < 4; ++i)
        putLE32(file, 0); // caps 2..4, reserved
    // The tag and the 124-byte header take 128 bytes, so the first level starts at offset 128.
    file.insert(file.end(), levels.begin(), levels.end());
    return file;
}

Bytes gradientPicture(unsigned width, unsigned height, unsigned seed, bool opaque)
{
    Bytes rgba(size_t(width) * height * 4);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // Dividing by the last column makes red run from 0 to exactly 255: a width of 4 gives
            // 0, 85, 170, 255. A width of 1 divides by 1 instead of 0.
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            // The cast wraps the sum at 256. The seed changes only blue and, unless `opaque` is
            // set, alpha, which stays within 128 to 247.
            p[2] = static_cast<uint8_t>((x + y) * 4 + seed * 40);
            p[3] = opaque ? 255 : static_cast<uint8_t>(128 + (x * 7 + y * 3 + seed) % 120);
        }
    return rgba;
}

} // namespace korvel_test
