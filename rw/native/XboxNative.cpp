// Xbox texture natives (platform 5), as the Xbox ports of GTA III and Vice
// City hold them: one struct with a 92-byte header (Direct3D's fields, the
// Xbox D3DFORMAT of compressed levels, the bytes of all levels), the palette
// of a palettised raster, then every level back to back without size
// prefixes. DXT blocks lie in rows of blocks; every other level is swizzled
// (Morton order) and is brought into rows here.
#include "rw/native/XboxNative.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "rw/RwChunk.h"
#include "texture/ConsoleLayout.h"

namespace {

constexpr unsigned headerSize = 92;

// The Xbox D3DFORMAT codes of compressed levels; Xbox has one code for DXT2
// and DXT3 and one for DXT4 and DXT5, the premultiplied ones not kept apart.
constexpr unsigned xboxDxt1 = 0x0C, xboxDxt3 = 0x0E, xboxDxt5 = 0x0F;

[[noreturn]] void fail(const NativeRead& out, const RsString& what)
{
    throw RsString("the Xbox texture %s %s", 256, out.name.c_str(), what.c_str());
}

bool isPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

} // namespace

void readXboxNative(RsInStream& in, unsigned end, uint32_t stamp, NativeRead& out)
{
    out = NativeRead();
    out.platform = rwPlatformXbox;
    out.stamp = stamp;
    const unsigned native = in.tell() >= 12 ? in.tell() - 12 : 0;

    const unsigned position = in.tell();
    const RwChunkHeader header = RwChunkHeader::read(in, end > position ? end - position : 0);
    if (header.type != rwStructChunk || header.size < headerSize)
        throw RsString("the Xbox texture native at position %u has no struct of at least %u bytes", 96, native,
                       headerSize);
    const unsigned structEnd = in.tell() + header.size;
    uint8_t h[headerSize];
    in.read(h, headerSize);
    if (loadLE32(h) != rwPlatformXbox)
        throw RsString("the texture native at position %u is for platform %u, not Xbox", 96, native, loadLE32(h));
    out.filterFlags = loadLE32(h + 4);
    out.name = RsString::fromSpan(reinterpret_cast<const char*>(h + 8), 32);
    out.mask = RsString::fromSpan(reinterpret_cast<const char*>(h + 40), 32);
    out.rasterFormat = loadLE32(h + 72);
    const bool alphaField = loadLE16(h + 76) != 0;
    out.width = loadLE16(h + 80);
    out.height = loadLE16(h + 82);
    out.depth = h[84];
    // A native of no levels still stores one.
    const unsigned levelCount = std::max(1u, unsigned(h[85]));
    const unsigned compression = h[87];
    const uint32_t totalSize = loadLE32(h + 88);

    if (out.width == 0 || out.height == 0)
        fail(out, RsString("has a raster of %u x %u pixels", 64, out.width, out.height));
    if (levelCount > 1 && (levelCount > 32 || (std::max(out.width, out.height) >> (levelCount - 1)) == 0))
        fail(out, RsString("names %u levels, more than its %u x %u pixels halve through", 96, levelCount, out.width,
                           out.height));

    // What the levels hold: DXT blocks, pixels of a raster format, or
    // palette indices (4 or 8 bits) into 16 or 256 colours.
    const uint32_t palette = out.rasterFormat & (rasterPalette8 | rasterPalette4);
    const uint32_t pixel = out.rasterFormat & rasterPixelFormatMask;
    unsigned entries = 0, paletteBytes = 0;
    if (compression != 0) {
        if (compression == xboxDxt1)
            out.format = PixelFormat::dxt1;
        else if (compression == xboxDxt3)
            out.format = PixelFormat::dxt3;
        else if (compression == xboxDxt5)
            out.format = PixelFormat::dxt5;
        else
            fail(out, RsString("has the unknown compressed format 0x%02X", 64, compression));
    } else if (palette != 0) {
        const bool pal8 = palette == rasterPalette8;
        // PAL4 palettes take 32 entries' room (128 bytes), as on Direct3D 8.
        paletteBytes = pal8 ? 1024 : 128;
        entries = pal8 ? 256 : 32;
        if (palette == (rasterPalette8 | rasterPalette4) || (pixel != 0x0500 && pixel != 0x0600) ||
            (pal8 ? out.depth != 8 : out.depth != 4 && out.depth != 8))
            fail(out, RsString("has the unknown raster format 0x%04X at %u bits per pixel", 96, out.rasterFormat,
                               out.depth));
        out.format = pixel == 0x0600 ? PixelFormat::x8r8g8b8 : PixelFormat::a8r8g8b8;
    } else {
        const std::optional<PixelFormat> format = pixelFormatFromRaster(out.rasterFormat);
        if (!format || bitsPerPixel(*format) != out.depth)
            fail(out, RsString("has the unknown raster format 0x%04X at %u bits per pixel", 96, out.rasterFormat,
                               out.depth));
        out.format = *format;
    }
    const bool dxt = isDxt(out.format);
    if (!dxt && (!isPowerOfTwo(out.width) || !isPowerOfTwo(out.height)))
        fail(out, RsString("has a swizzled raster of %u x %u pixels: Xbox swizzles sides that are powers of two", 128,
                           out.width, out.height));

    const unsigned left = structEnd - in.tell();
    if (paletteBytes > left || totalSize > left - paletteBytes)
        fail(out, RsString("declares %u bytes of levels, more than its struct holds after the palette (%u)", 128,
                           totalSize, left >= paletteBytes ? left - paletteBytes : 0));
    RsPixel colours[256] = {};
    if (paletteBytes != 0) {
        // Xbox palette entries are Direct3D colours: blue, green, red, alpha.
        in.read(colours, paletteBytes);
        if (out.format == PixelFormat::x8r8g8b8)
            for (unsigned i = 0; i < entries; ++i)
                colours[i].alpha = 255;
    }
    std::vector<uint8_t> data(totalSize);
    if (totalSize != 0)
        in.read(data.data(), totalSize);
    in.moveTo(structEnd);

    // The stored bits of one element of a swizzled level; palette indices
    // become one a byte before they are put in rows.
    const unsigned storedBits = palette != 0 ? out.depth : dxt ? 0 : bitsPerPixel(out.format);
    out.levels.resize(levelCount);
    size_t at = 0;
    uint64_t outputBytes = 0;
    std::vector<uint8_t> indices, rows;
    bool translucent = false;
    for (unsigned i = 0; i < levelCount; ++i) {
        const unsigned w = std::max(out.width >> std::min(i, 31u), 1u), hgt = std::max(out.height >> std::min(i, 31u), 1u);
        const uint64_t stored = dxt ? levelBytes(out.format, w, hgt) : xboxLevelBytes(w, hgt, storedBits);
        if (stored > data.size() - at)
            fail(out, RsString("has level %u reaching past the %u bytes of its levels", 64, i, totalSize));
        const uint8_t* bytes = data.data() + at;
        std::vector<uint8_t>& level = out.levels[i];
        const size_t pixels = size_t(w) * hgt;
        outputBytes += palette != 0 ? pixels * sizeof(RsPixel) : dxt ? stored : levelBytes(out.format, w, hgt);
        if (outputBytes > containerByteLimit)
            throwAllocationFailure(static_cast<unsigned>(std::min<uint64_t>(outputBytes, 0xFFFFFFFFu)));
        if (dxt) {
            level.assign(bytes, bytes + stored);
        } else if (palette != 0) {
            indices.resize(pixels);
            if (out.depth == 4) {
                splitNibbles(indices.data(), bytes, pixels / 2);
                if (pixels % 2 != 0)
                    indices[pixels - 1] = bytes[pixels / 2] & 0x0F;
            } else {
                std::memcpy(indices.data(), bytes, pixels);
            }
            rows.resize(pixels);
            unswizzleMorton(rows.data(), indices.data(), w, hgt, 1, w);
            level.resize(pixels * sizeof(RsPixel));
            if (!expandPaletteIndices(reinterpret_cast<RsPixel*>(level.data()), rows.data(), pixels, colours, entries,
                                      translucent))
                fail(out, RsString("has a palette index in level %u beyond its %u colours", 64, i, entries));
        } else {
            // Rows padded to whole words, as the texture model keeps them.
            const unsigned elementBytes = storedBits / 8;
            level.assign(static_cast<size_t>(levelBytes(out.format, w, hgt)), 0);
            unswizzleMorton(level.data(), bytes, w, hgt, elementBytes, static_cast<size_t>(rowBytes(out.format, w)));
        }
        at += static_cast<size_t>(stored);
    }
    // A palette is translucent when a colour the pixels show is; DXT3 and
    // DXT5 always are; other formats as the header's flag says, where they
    // can be, and 32-bit pixels also when one is translucent: the texture
    // model tells A8R8G8B8 from X8R8G8B8 by the flag, and an unset one would
    // lose the alpha the pixels hold.
    if (out.format == PixelFormat::a8r8g8b8 && palette == 0) {
        for (const std::vector<uint8_t>& level : out.levels)
            translucent = translucent || anyTranslucent(reinterpret_cast<const RsPixel*>(level.data()),
                                                        level.size() / sizeof(RsPixel));
        out.hasAlpha = alphaField || translucent;
    } else if (palette != 0)
        out.hasAlpha = translucent;
    else if (dxt && out.format != PixelFormat::dxt1)
        out.hasAlpha = true;
    else
        out.hasAlpha = alphaField && (out.format == PixelFormat::dxt1 || hasAlphaOf(out.format));
}
