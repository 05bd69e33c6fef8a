// PS2 texture natives, as the games' PS2 TXDs hold them: a struct (platform,
// filter), the name and mask as string chunks, and a raster struct of two
// structs, a 64-byte raster header (sizes, raster format, GS registers) and
// the data: every level's texels, each behind the GS packet that sent it in
// layout version 2, then the palette (CLUT) behind its own packet.
//
// Which levels are swizzled: layout 0 none; layout 1 the 8-bit ones; layout 2
// the 8-bit ones and, in files newer than RenderWare 3.1.0.0, the 4-bit ones.
// The packet of a level shows it as well (a swizzled level travels as 32- or
// 16-bit pixels over half the columns and rows), and where it disagrees with
// the rule the packet is what the GS was sent, so it wins.
#include "rw/native/Ps2Native.h"

#include <algorithm>
#include <vector>

#include "rw/native/NativeChunks.h"
#include "texture/ConsoleLayout.h"

namespace {

constexpr unsigned rasterHeaderSize = 64;
constexpr unsigned gsPacketSize = 0x50;
constexpr unsigned maxLevels = 8; // MXL is three bits

// The pixel formats of PS2 rasters (raster format bits 8-11; the low byte
// holds the raster type on PS2).
constexpr uint32_t rasterC1555 = 0x0100, rasterC8888 = 0x0500, rasterC888 = 0x0600;

// GS registers of a level's packet: TRXREG (0x52) in the third quadword, the
// IMAGE GIF tag (FLG 2) in the fifth.
constexpr unsigned gsTrxRegAddress = 0x52;

[[noreturn]] void fail(const NativeRead& out, const RsString& what)
{
    throw RsString("the PS2 texture %s %s", 256, out.name.c_str(), what.c_str());
}

RsString readString(RsInStream& in, unsigned end, const char* what, unsigned native)
{
    const unsigned stringEnd = readChildChunk(in, end, rwStringChunk, what, "PS2", native);
    std::vector<char> text(stringEnd - in.tell());
    if (!text.empty())
        in.read(text.data(), static_cast<unsigned>(text.size()));
    return RsString::fromSpan(text.data(), text.size());
}

// The stored pixel kinds of a raster format at its depth; false for any
// combination no PS2 raster holds.
struct RasterKind {
    unsigned entries = 0;     // palette entries (0: colours)
    unsigned entryBytes = 0;  // bytes of a CLUT entry
    bool opaque = false;      // C888: alpha means nothing
};

bool rasterKindOf(uint32_t format, unsigned depth, RasterKind& kind)
{
    const uint32_t pixel = format & rasterPixelFormatMask;
    const uint32_t palette = format & (rasterPalette8 | rasterPalette4);
    if (pixel != rasterC1555 && pixel != rasterC8888 && pixel != rasterC888)
        return false;
    kind.opaque = pixel == rasterC888;
    if (palette == rasterPalette8 || palette == rasterPalette4) {
        if (depth != (palette == rasterPalette8 ? 8u : 4u))
            return false;
        kind.entries = 1u << depth;
        kind.entryBytes = pixel == rasterC1555 ? 2 : 4;
        return true;
    }
    if (palette != 0)
        return false;
    if (pixel == rasterC8888)
        return depth == 32;
    if (pixel == rasterC888)
        return depth == 24 || depth == 32;
    return depth == 16;
}

} // namespace

void readPs2Native(RsInStream& in, unsigned end, uint32_t stamp, NativeRead& out)
{
    out = NativeRead();
    out.platform = rwPlatformPs2;
    out.stamp = stamp;
    const unsigned native = in.tell() >= 12 ? in.tell() - 12 : 0;

    // The struct: platform, filter and addressing.
    unsigned chunkEnd = readChildChunk(in, end, rwStructChunk, "struct", "PS2", native);
    if (chunkEnd - in.tell() < 8)
        throw RsString("the PS2 texture native at position %u has a struct of %u bytes: it needs 8", 96, native,
                       chunkEnd - in.tell());
    const uint32_t platform = in.readUInt32();
    if (platform != rwPlatformPs2)
        throw RsString("the texture native at position %u is for platform %u, not PS2", 96, native, platform);
    out.filterFlags = in.readUInt32();
    in.moveTo(chunkEnd);

    out.name = readString(in, end, "name", native);
    out.mask = readString(in, end, "mask", native);

    // The raster struct: the header struct, then the data struct.
    const unsigned rasterEnd = readChildChunk(in, end, rwStructChunk, "raster", "PS2", native);
    uint32_t headerStamp = 0;
    chunkEnd = readChildChunk(in, rasterEnd, rwStructChunk, "raster header", "PS2", native, &headerStamp);
    if (chunkEnd - in.tell() < rasterHeaderSize)
        fail(out, RsString("has a raster header of %u bytes: it needs %u", 64, chunkEnd - in.tell(), rasterHeaderSize));
    uint8_t h[rasterHeaderSize];
    in.read(h, rasterHeaderSize);
    in.moveTo(chunkEnd);

    out.width = loadLE32(h + 0);
    out.height = loadLE32(h + 4);
    out.depth = loadLE32(h + 8);
    out.rasterFormat = loadLE16(h + 12);
    const unsigned layout = loadLE16(h + 14);
    const unsigned levelCount = ((loadLE32(h + 28) >> 2) & 7) + 1; // TEX1 MXL
    const uint32_t pixelSize = loadLE32(h + 48);
    const uint32_t paletteSize = loadLE32(h + 52);

    RasterKind kind;
    if (!rasterKindOf(out.rasterFormat, out.depth, kind))
        fail(out, RsString("has the unknown raster format 0x%04X at %u bits per pixel", 96, out.rasterFormat, out.depth));
    if (out.width == 0 || out.height == 0 || out.width > 0xFFFF || out.height > 0xFFFF)
        fail(out, RsString("has a raster of %u x %u pixels: sides run from 1 to 65535", 96, out.width, out.height));
    if (layout > 2)
        fail(out, RsString("has the unknown raster layout version %u: 0, 1 and 2 are known", 96, layout));
    if (((out.width | out.height) >> (levelCount - 1)) == 0)
        fail(out, RsString("names %u levels, more than its %u x %u pixels halve through", 96, levelCount, out.width,
                           out.height));

    const bool packets = layout == 2;
    const bool indexed = kind.entries != 0;
    bool swizzleRule = false;
    if (out.depth == 8)
        swizzleRule = layout >= 1;
    else if (out.depth == 4)
        swizzleRule = layout == 2 && rwLibraryVersion(headerStamp) > 0x31000;

    // The data: pixelSize bytes of levels, then paletteSize bytes of palette.
    chunkEnd = readChildChunk(in, rasterEnd, rwStructChunk, "raster data", "PS2", native);
    const unsigned dataSize = chunkEnd - in.tell();
    if (pixelSize > dataSize || paletteSize > dataSize - pixelSize)
        fail(out, RsString("declares %u bytes of levels and palette, but its raster data holds %u", 96,
                           static_cast<unsigned>(std::min<uint64_t>(uint64_t(pixelSize) + paletteSize, 0xFFFFFFFFu)),
                           dataSize));
    std::vector<uint8_t> data(size_t(pixelSize) + paletteSize);
    if (!data.empty())
        in.read(data.data(), static_cast<unsigned>(data.size()));
    in.moveTo(rasterEnd);

    RsPixel colours[256];
    if (indexed) {
        const unsigned clutBytes = kind.entries * kind.entryBytes;
        const unsigned packet = packets ? gsPacketSize : 0;
        if (paletteSize < packet + clutBytes)
            fail(out, RsString("has a palette of %u bytes, too few for %u entries", 64, paletteSize, kind.entries));
        expandPs2Clut(colours, data.data() + pixelSize + packet, kind.entries, kind.entryBytes, kind.opaque);
    }

    out.levels.resize(levelCount);
    size_t at = 0;
    uint64_t outputBytes = 0;
    bool translucent = false;
    for (unsigned i = 0; i < levelCount; ++i) {
        Ps2Transfer t = ps2Transfer(out.width, out.height, i, out.depth, swizzleRule);
        bool swizzled = swizzleRule;
        uint64_t texelBytes = t.bytes;
        if (packets) {
            if (pixelSize - at < gsPacketSize)
                fail(out, RsString("ends its levels before the GS packet of level %u", 64, i));
            const uint8_t* p = data.data() + at;
            const unsigned trxWidth = loadLE32(p + 32), trxHeight = loadLE32(p + 36);
            const bool image = ((loadLE32(p + 68) >> 26) & 3) == 2;
            if (loadLE32(p + 40) != gsTrxRegAddress || !image)
                fail(out, RsString("has a malformed GS packet before level %u", 64, i));
            if (trxWidth != t.transferWidth || trxHeight != t.transferHeight) {
                const Ps2Transfer other = ps2Transfer(out.width, out.height, i, out.depth, !swizzleRule);
                if (!indexed || trxWidth != other.transferWidth || trxHeight != other.transferHeight)
                    fail(out, RsString("sends level %u as %u pixels wide, which fits no layout of the level", 96, i,
                                       trxWidth));
                t = other;
                swizzled = !swizzleRule;
            }
            // The IMAGE tag's NLOOP counts the texels in quadwords, in 15
            // bits: a level of 512 KiB or more cannot be counted, and its
            // tag holds the count's low bits; its size is the layout's.
            const uint64_t quadwords = loadLE32(p + 64) & 0x7FFF;
            texelBytes = quadwords * 16;
            if (t.bytes / 16 > 0x7FFF && quadwords == ((t.bytes / 16) & 0x7FFF))
                texelBytes = t.bytes;
            at += gsPacketSize;
            if (texelBytes < t.bytes)
                fail(out, RsString("sends %u bytes for level %u, too few for its layout", 64,
                                   static_cast<unsigned>(texelBytes), i));
        }
        if (texelBytes > pixelSize - at)
            fail(out, RsString("has level %u reaching past the %u bytes of its levels", 64, i, pixelSize));
        if (swizzled && !ps2SwizzleCovers(t))
            fail(out, RsString("has a swizzled level of %u x %u pixels, which whole blocks do not cover", 96, t.width,
                               t.height));
        outputBytes += uint64_t(t.width) * t.height * sizeof(RsPixel);
        if (outputBytes > containerByteLimit)
            throwAllocationFailure(static_cast<unsigned>(std::min<uint64_t>(outputBytes, 0xFFFFFFFFu)));
        std::vector<uint8_t>& level = out.levels[i];
        level.resize(size_t(t.width) * t.height * sizeof(RsPixel));
        RsPixel* pixels = reinterpret_cast<RsPixel*>(level.data());
        translucent |= expandPs2Level(pixels, t, out.depth, swizzled, data.data() + at, indexed ? colours : nullptr,
                                      kind.opaque);
        at += static_cast<size_t>(texelBytes);
    }
    out.hasAlpha = translucent;
    out.format = kind.opaque ? PixelFormat::x8r8g8b8 : PixelFormat::a8r8g8b8;
}
