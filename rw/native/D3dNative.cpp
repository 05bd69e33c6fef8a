// Direct3D 8 and 9 texture natives. GTA III and Vice City for PC write
// Direct3D 8 ones (RenderWare 3.1 to 3.4), San Andreas for PC Direct3D 9
// ones (3.6), a few of its files Direct3D 8 ones. Where the two differ, the
// table below says how.
#include "rw/native/D3dNative.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "texture/Decode.h"
#include "texture/Palette.h"

namespace {

// What the fields at offsets 76 and 87 mean on each platform.
struct PlatformRow {
    uint32_t platform;
    bool direct3DFormat; // offset 76: the Direct3D format (9), or an alpha flag (8)
    bool dxtVersionByte; // offset 87: the DXT version (8), or flags (9)
};
constexpr PlatformRow platformRows[] = {
    {rwPlatformD3d8, false, true},
    {rwPlatformD3d9, true, false},
};

const PlatformRow& rowOf(uint32_t platform)
{
    return platform == rwPlatformD3d8 ? platformRows[0] : platformRows[1];
}

constexpr unsigned headerSize = textureNativeHeaderSize;
// Direct3D 9 flags: alpha, cube map, automatic mipmaps, compressed (a
// Direct3D format that is no RenderWare raster format).
constexpr uint8_t flagAlpha = 1, flagCubeMap = 2, flagCompressed = 8;
// Palettes hold 256 entries for PAL8 and 32 for PAL4 (of which the games
// use 16), 4 bytes each, red, green, blue, alpha.
constexpr unsigned paletteEntriesOf(uint32_t raster) { return raster & rasterPalette8 ? 256 : 32; }

RsString textOf(const uint8_t* bytes, unsigned n) { return RsString::fromSpan(reinterpret_cast<const char*>(bytes), n); }

// A level of `size` bytes holds the width x height indices of its pixels,
// one a byte.
void requireIndices(unsigned size, unsigned width, unsigned height, const RsString& name, unsigned level)
{
    if (size < uint64_t(width) * height) {
        const RsString which("level %u of %u bytes", 48, level, size);
        throw RsString("the texture %s has a %s, fewer than its %u palette indices", 128, name.c_str(), which.c_str(),
                       width * height);
    }
}

// One level of 8-bit indices (rows padded to 4 bytes, or back to back when
// the level holds just that) to 32-bit pixels, blue, green, red, alpha.
// Returns whether any pixel is translucent.
bool expandIndices(const uint8_t* indices, unsigned size, unsigned width, unsigned height, const uint8_t* palette,
                   unsigned entries, bool opaquePalette, uint8_t* out, const RsString& name, unsigned level)
{
    uint64_t pitch = rowBytes(PixelFormat::l8, width);
    if (size < pitch * height)
        pitch = width;
    requireIndices(size, width, height, name, level);
    bool translucent = false;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x, out += 4) {
            const unsigned index = indices[y * pitch + x];
            if (index >= entries)
                throw RsString("the texture %s uses palette entry %u in level %u, past its palette", 128,
                               name.c_str(), index, level);
            const uint8_t* entry = palette + index * 4;
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            out[3] = opaquePalette ? 0xFF : entry[3];
            translucent |= out[3] != 0xFF;
        }
    return translucent;
}

// "the texture NAME (texture native at position N, PLATFORM)": how messages
// about a native's format name it.
RsString nativeNamed(const char* name, unsigned position, const char* platform)
{
    const RsString where("texture native at position %u, %s", 64, position, platform);
    return RsString("the texture %s (%s)", 128, name, where.c_str());
}

} // namespace

D3dNativeFields d3dNativeFields(uint32_t platform, PixelFormat format, bool hasAlpha)
{
    D3dNativeFields fields{};
    // DXT natives name an RGB raster format that hints at alpha: C565 for
    // opaque DXT1, C1555 for DXT1 with alpha, C4444 for DXT2..5.
    fields.rasterFormat = format == PixelFormat::dxt1 && hasAlpha ? 0x0100 : rasterFormat(format);
    fields.depth = static_cast<uint8_t>(isDxt(format) ? 16 : bitsPerPixel(format));
    const bool alpha = format == PixelFormat::dxt1 ? hasAlpha : hasAlphaOf(format);
    if (rowOf(platform).direct3DFormat) {
        fields.formatField = direct3DFormat(format);
        fields.lastByte = static_cast<uint8_t>((isDxt(format) ? flagCompressed : 0) | (alpha ? flagAlpha : 0));
    } else {
        fields.formatField = alpha ? 1 : 0;
        fields.lastByte = dxtVersionOf(format);
    }
    return fields;
}

void readD3dNative(RsInStream& in, unsigned structEnd, unsigned position, RwTextureNativeSection& native)
{
    uint8_t fields[headerSize];
    in.read(fields, headerSize);
    RwNativeLayout& layout = native.layout;
    layout.platform = loadLE32(fields);
    const PlatformRow& platform = rowOf(layout.platform);
    native.filterFlags = loadLE32(fields + 4);
    // Name and mask form one 64-byte area: a name of 32 characters or more
    // (as this system writes long ones) runs into the mask's place. Masks
    // may hold junk after their end.
    native.name = textOf(fields + 8, 64);
    layout.mask = native.name.length() < 32 ? textOf(fields + 40, 32) : RsString("");
    layout.stored = true;
    layout.rasterFormat = loadLE32(fields + 72);
    layout.formatField = loadLE32(fields + 76);
    native.width = loadLE16(fields + 80);
    native.height = loadLE16(fields + 82);
    layout.depth = fields[84];
    unsigned levelCount = fields[85];
    layout.rasterType = fields[86];
    layout.lastByte = fields[87];
    const char* name = native.name.c_str();
    const RsString named = nativeNamed(name, position, rwPlatformName(layout.platform));

    // The format: palettes by the raster format's flags; Direct3D 8 DXT by
    // its DXT version byte, other Direct3D 8 pixels by the raster format;
    // Direct3D 9 by its Direct3D format, or the raster format where that
    // is 0.
    const uint32_t palette = layout.rasterFormat & (rasterPalette8 | rasterPalette4);
    std::optional<PixelFormat> format;
    if (palette == (rasterPalette8 | rasterPalette4))
        throw RsString("%s has the raster format 0x%X, both PAL8 and PAL4", 160, named.c_str(), layout.rasterFormat);
    if (palette) {
        const PixelFormat colours = pixelFormatFromRaster(layout.rasterFormat).value_or(PixelFormat::l8);
        if (colours != PixelFormat::a8r8g8b8 && colours != PixelFormat::x8r8g8b8)
            throw RsString("%s has a palette of the raster format 0x%X: Korvel reads palettes of C8888 and C888 "
                           "colours",
                           192, named.c_str(), layout.rasterFormat);
        format = colours;
    } else if (platform.dxtVersionByte) {
        format = layout.lastByte != 0 ? pixelFormatOf(layout.lastByte, false) : pixelFormatFromRaster(layout.rasterFormat);
        if (!format)
            throw RsString("%s has the unsupported raster format 0x%X and DXT version %u", 192, named.c_str(),
                           layout.rasterFormat, unsigned(layout.lastByte));
    } else {
        if (layout.lastByte & flagCubeMap)
            throw RsString("%s is a cube map, which Korvel can't read", 160, named.c_str());
        format = pixelFormatFromDirect3D(layout.formatField);
        if (!format && layout.formatField == 0)
            format = pixelFormatFromRaster(layout.rasterFormat);
        if (!format)
            throw RsString("%s has the unsupported Direct3D format %u (raster format 0x%X)", 192, named.c_str(),
                           layout.formatField, layout.rasterFormat);
    }
    setPixelFormat(native, *format);
    layout.storedFormat = *format;
    if (isDxt(*format))
        native.hasAlpha = platform.direct3DFormat ? (layout.lastByte & flagAlpha) : (layout.formatField != 0);

    uint8_t paletteBytes[256 * 4];
    if (palette) {
        layout.paletteDepth = palette == rasterPalette8 ? 8 : 4;
        layout.paletteEntries = static_cast<uint16_t>(paletteEntriesOf(layout.rasterFormat));
        const unsigned n = layout.paletteEntries * 4;
        if (structEnd - in.tell() < n)
            throw RsString("texture native at position %u has a palette of %u bytes, more than its struct holds", 96,
                           position, n);
        in.read(paletteBytes, n);
    }

    // Each level is at least its 4-byte size. A native declaring no level
    // may still store one (a few Direct3D 9 files do): levels are then read
    // until the struct ends.
    const unsigned left = structEnd - in.tell();
    if (levelCount > left / 4)
        throw RsString("texture native at position %u declares %u levels that its struct cannot hold", 80, position,
                       levelCount);
    const unsigned declared = levelCount;
    if (levelCount == 0)
        levelCount = std::min(left / 4, 32u);
    std::vector<std::vector<uint8_t>> levels;
    bool translucent = false;
    for (unsigned i = 0; i < levelCount; ++i) {
        if (declared == 0 && structEnd - in.tell() < 4)
            break; // the undeclared levels end with the struct
        const unsigned n = in.readUInt32();
        // The size field itself may already lie past the end of the struct.
        if (in.tell() > structEnd || n > structEnd - in.tell())
            throw RsString("texture native at position %u has a level of %u bytes, more than its struct holds", 96,
                           position, n);
        std::vector<uint8_t> stored(n);
        if (n)
            in.read(stored.data(), n);
        if (!palette) {
            levels.push_back(std::move(stored));
            continue;
        }
        const unsigned w = levelSide(native.width, i), h = levelSide(native.height, i);
        if (native.width == 0 || native.height == 0)
            throw RsString("the texture %s has no pixels", 96, name);
        // Each index is a byte the struct holds, checked before the pixels
        // are made: they are then at most 4 times the struct's size.
        requireIndices(n, w, h, native.name, i);
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        translucent |= expandIndices(stored.data(), n, w, h, paletteBytes, layout.paletteEntries,
                                     *format == PixelFormat::x8r8g8b8, pixels.data(), native.name, i);
        levels.push_back(std::move(pixels));
    }
    // The pixels of a palette with alpha are A8R8G8B8 where any pixel is
    // translucent, X8R8G8B8 otherwise (C888 palettes always).
    if (palette)
        setPixelFormat(native, translucent ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8);
    native.levels.resize(static_cast<unsigned>(levels.size()));
    for (unsigned i = 0; i < levels.size(); ++i) {
        TexRasterStream& level = native.levels.data[i];
        level.resize(static_cast<unsigned>(levels[i].size()));
        if (!levels[i].empty())
            std::memcpy(level.bytes(), levels[i].data(), levels[i].size());
    }
}

namespace {

// The header fields a native is written with: those it was stored with
// where its format stands (the mipmap flag following its level count),
// those of its format otherwise.
D3dNativeFields fieldsOf(const RwTextureNativeSection& native, PixelFormat format, unsigned levelCount)
{
    const RwNativeLayout& layout = native.layout;
    D3dNativeFields fields = d3dNativeFields(layout.platform, format, native.hasAlpha != 0);
    uint32_t flags = 0;
    if (layout.paletteDepth) {
        // C888 while every pixel is opaque, unless the native was stored
        // with a palette of C8888 colours.
        const bool storedPalette = (layout.rasterFormat & (rasterPalette8 | rasterPalette4)) != 0;
        const bool keepsC888 =
            !hasAlphaOf(format) && (!storedPalette || (layout.rasterFormat & rasterPixelFormatMask) == 0x0600);
        fields.rasterFormat = (keepsC888 ? 0x0600 : 0x0500) | (layout.paletteDepth == 8 ? rasterPalette8 : rasterPalette4);
        // Indices take a byte each also for PAL4; the depth field stays as
        // stored where the native was stored with that palette.
        const uint32_t storedPalette4 = layout.rasterFormat & rasterPalette4;
        fields.depth = storedPalette && (storedPalette4 != 0) == (layout.paletteDepth == 4) ? layout.depth : 8;
        fields.formatField = rowOf(layout.platform).direct3DFormat ? direct3DPalette8 : (hasAlphaOf(format) ? 1 : 0);
        fields.lastByte = rowOf(layout.platform).direct3DFormat && hasAlphaOf(format) ? flagAlpha : 0;
    } else if (layout.stored && layout.storedFormat == format &&
               (format != PixelFormat::dxt1 ||
                (layout.rasterFormat & rasterPixelFormatMask) == (fields.rasterFormat & rasterPixelFormatMask))) {
        // The stored fields stand for the same format (and DXT1 for the same
        // use of its alpha bit): kept as they were.
        fields.rasterFormat = layout.rasterFormat & ~(rasterHasMipmaps | rasterAutoMipmap);
        flags = layout.rasterFormat & rasterAutoMipmap;
        fields.formatField = layout.formatField;
        fields.depth = layout.depth;
        fields.lastByte = layout.lastByte;
    }
    fields.rasterFormat |= flags | (levelCount > 1 ? rasterHasMipmaps : 0);
    return fields;
}

} // namespace

unsigned d3dNativeStructSize(const RwTextureNativeSection& native)
{
    uint64_t total = headerSize;
    if (native.layout.paletteDepth) {
        total += paletteEntriesOf(native.layout.paletteDepth == 8 ? rasterPalette8 : rasterPalette4) * 4;
        for (unsigned i = 0; i < native.levels.levelCount(); ++i)
            total += 4 + levelBytes(PixelFormat::l8, levelSide(native.width, i), levelSide(native.height, i));
    } else {
        native.levels.forEachLevel([&](const uint8_t*, unsigned size) { total += 4 + uint64_t(size); });
    }
    if (total > 0x7FFFFFFFu)
        throw RsString("the texture %s holds too many bytes for a texture native", 96, native.name.c_str());
    return static_cast<unsigned>(total);
}

void writeD3dNative(RsOutStream& out, const RwTextureNativeSection& native)
{
    const RwNativeLayout& layout = native.layout;
    const PixelFormat format = native.pixelFormat();
    const unsigned levelCount = native.levels.levelCount();
    if (layout.paletteDepth && isDxt(format))
        throw RsString("the texture %s is %s: its palettised native takes pixels", 96, native.name.c_str(),
                       pixelFormatName(format));
    const D3dNativeFields fields = fieldsOf(native, format, levelCount);

    uint8_t header[headerSize] = {};
    storeLE32(header + 0, layout.platform);
    storeLE32(header + 4, native.filterFlags);
    std::snprintf(reinterpret_cast<char*>(header + 8), 64, "%s", native.name.c_str());
    if (native.name.length() < 32)
        std::snprintf(reinterpret_cast<char*>(header + 40), 32, "%s", layout.mask.c_str());
    storeLE32(header + 72, fields.rasterFormat);
    storeLE32(header + 76, fields.formatField);
    storeLE16(header + 80, native.width);
    storeLE16(header + 82, native.height);
    header[84] = fields.depth;
    header[85] = static_cast<uint8_t>(levelCount);
    header[86] = layout.rasterType;
    header[87] = fields.lastByte;
    out.write(header, headerSize);

    if (!layout.paletteDepth) {
        native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
            out.writeUInt32(size);
            out.writeBlock(bytes, size);
        });
        return;
    }
    // The pixels palettised again: exactly when their colours fit (as those
    // read from a palette do), through the quantiser otherwise.
    std::vector<RgbaImage> pictures;
    unsigned level = 0;
    native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        pictures.push_back(decodePixels(format, levelSide(native.width, level), levelSide(native.height, level), bytes,
                                        size, native.name.c_str(), level));
        ++level;
    });
    const unsigned entries = paletteEntriesOf(layout.paletteDepth == 8 ? rasterPalette8 : rasterPalette4);
    const PalettedLevels paletted = quantiseLevels(pictures, layout.paletteDepth == 8 ? 256 : 16);
    std::vector<uint8_t> palette(entries * 4, 0);
    std::copy(paletted.palette.begin(), paletted.palette.end(), palette.begin());
    if ((fields.rasterFormat & rasterPixelFormatMask) == 0x0600)
        for (unsigned i = 0; i < paletted.palette.size() / 4; ++i)
            palette[i * 4 + 3] = 0xFF;
    out.write(palette.data(), static_cast<unsigned>(palette.size()));
    for (unsigned i = 0; i < pictures.size(); ++i) {
        const unsigned w = pictures[i].width, h = pictures[i].height;
        const unsigned pitch = static_cast<unsigned>(rowBytes(PixelFormat::l8, w));
        std::vector<uint8_t> rows(size_t(pitch) * h, 0);
        for (unsigned y = 0; y < h; ++y)
            std::memcpy(rows.data() + size_t(y) * pitch, paletted.indices[i].data() + size_t(y) * w, w);
        out.writeUInt32(static_cast<uint32_t>(rows.size()));
        out.writeBlock(rows.data(), static_cast<unsigned>(rows.size()));
    }
}
