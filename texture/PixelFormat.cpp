// Names and codes of the texture formats.
#include "texture/PixelFormat.h"

#include "core/RsStream.h"
#include "texture/RasterTexture.h"

namespace {

// What each format is, in the order of the enumeration: name, bits a pixel
// (0 for DXT), alpha, Direct3D code (0: a FourCC), RenderWare raster format.
struct FormatRow {
    const char* name;
    uint8_t bits;
    bool alpha;
    uint32_t direct3D;
    uint32_t raster;
};
// The rows are looked up by the enumeration's numeric value, so a new format needs its row at the
// same position. Raster codes repeat: DXT1 shares 0x0200 with R5G6B5, and DXT2 to DXT5 share
// 0x0300 with A4R4G4B4.
constexpr FormatRow formatRows[pixelFormatCount] = {
    {"DXT1", 0, false, 0, 0x0200},    {"DXT2", 0, true, 0, 0x0300},      {"DXT3", 0, true, 0, 0x0300},
    {"DXT4", 0, true, 0, 0x0300},     {"DXT5", 0, true, 0, 0x0300},      {"A8R8G8B8", 32, true, 21, 0x0500},
    {"X8R8G8B8", 32, false, 22, 0x0600}, {"R5G6B5", 16, false, 23, 0x0200}, {"A1R5G5B5", 16, true, 25, 0x0100},
    {"X1R5G5B5", 16, false, 24, 0x0A00}, {"A4R4G4B4", 16, true, 26, 0x0300}, {"L8", 8, false, 50, 0x0400},
    {"A8L8", 16, true, 51, 0x0000},
};

// Does no range check: `format` must be one of the enumerators.
const FormatRow& rowOf(PixelFormat format) { return formatRows[static_cast<unsigned>(format)]; }

} // namespace

const char* pixelFormatName(PixelFormat format) { return rowOf(format).name; }

bool hasAlphaOf(PixelFormat format) { return rowOf(format).alpha; }

unsigned bitsPerPixel(PixelFormat format) { return rowOf(format).bits; }

std::optional<PixelFormat> pixelFormatOf(unsigned dxtVersion, bool hasAlpha)
{
    if (dxtVersion == 0)
        return hasAlpha ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8;
    // Versions 1 to 5 sit one above the enumeration's values: version 3 becomes value 2, dxt3.
    if (dxtVersion <= 5)
        return static_cast<PixelFormat>(dxtVersion - 1);
    return std::nullopt;
}

std::optional<PixelFormat> pixelFormatOf(const RsTexture& texture)
{
    // Has to come first: a packed format leaves dxtVersion at 0, which would otherwise read as
    // 32-bit pixels.
    if (texture.packedFormat)
        return texture.packedFormat;
    return pixelFormatOf(texture.dxtVersion, texture.hasAlpha != 0);
}

void setPixelFormat(RsTexture& texture, PixelFormat format)
{
    texture.dxtVersion = dxtVersionOf(format);
    // Clearing it for the other formats matters, since pixelFormatOf would return a leftover value
    // before looking at dxtVersion.
    texture.packedFormat = isPacked(format) ? std::optional<PixelFormat>(format) : std::nullopt;
    if (format != PixelFormat::dxt1)
        texture.hasAlpha = hasAlphaOf(format) ? 1 : 0;
}

uint32_t direct3DFormat(PixelFormat format)
{
    if (!isDxt(format))
        return rowOf(format).direct3D;
    // DXT1 gives the bytes 44 58 54 31 in hex, so the word 0x31545844.
    return loadLE32(ddsFourCC(format).value);
}

std::optional<PixelFormat> pixelFormatFromDirect3D(uint32_t code)
{
    // Rows with code 0 are passed over, or code 0 would come back as DXT1.
    for (unsigned i = 0; i < pixelFormatCount; ++i)
        if (formatRows[i].direct3D != 0 && formatRows[i].direct3D == code)
            return static_cast<PixelFormat>(i);
    // Undoes the little-endian load in direct3DFormat, so the bytes are again in the order of the
    // text.
    uint8_t fourCC[4];
    storeLE32(fourCC, code);
    return pixelFormatFromDdsFourCC(fourCC);
}

uint32_t rasterFormat(PixelFormat format) { return rowOf(format).raster; }

std::optional<PixelFormat> pixelFormatFromRaster(uint32_t raster)
{
    // C565 and C4444 are taken as pixels here; for DXT natives they only
    // hint at alpha. A8L8 has no raster format.
    const uint32_t code = raster & rasterPixelFormatMask;
    // Starting after the DXT rows lets a shared code find its pixel format: 0x8200 is masked to
    // 0x0200 and gives R5G6B5, not DXT1.
    for (unsigned i = static_cast<unsigned>(PixelFormat::a8r8g8b8); i < pixelFormatCount; ++i)
        if (formatRows[i].raster != 0 && formatRows[i].raster == code)
            return static_cast<PixelFormat>(i);
    return std::nullopt;
}

FourCCHeader ddsFourCC(PixelFormat format)
{
    FourCCHeader code;
    if (isDxt(format)) {
        code = FourCCHeader("DXT");
        code.value[3] = static_cast<uint8_t>('0' + dxtVersionOf(format));
    }
    return code;
}

std::optional<PixelFormat> pixelFormatFromDdsFourCC(const uint8_t* code)
{
    FourCCHeader tag;
    std::memcpy(tag.value, code, 4);
    const char digit = tag.charAfterPrefix("DXT");
    // The upper bound keeps '6' from becoming value 5, which is a8r8g8b8.
    if (digit >= '1' && digit <= '5')
        return static_cast<PixelFormat>(digit - '1');
    return std::nullopt;
}

std::optional<NifPixelLayout> nifPixelLayout(uint32_t code)
{
    // Indexed by the format code. Codes 2 and 3 have equal rows, so a caller can't tell from the
    // layout whether the palette has alpha.
    static const NifPixelLayout layouts[] = {
        {0, 3, false}, {0, 4, false}, {0, 1, true}, {0, 1, true}, {1, 0, false}, {3, 0, false}, {5, 0, false},
    };
    if (code >= sizeof layouts / sizeof layouts[0])
        return std::nullopt;
    return layouts[code];
}

std::optional<uint32_t> nifPixelFormatCode(PixelFormat format)
{
    switch (format) {
    case PixelFormat::dxt1:
        return 4;
    case PixelFormat::dxt3:
        return 5;
    case PixelFormat::dxt5:
        return 6;
    case PixelFormat::a8r8g8b8:
    // Both 32-bit formats share code 1, so the code alone does not keep the difference between
    // them.
    case PixelFormat::x8r8g8b8:
        return 1;
    default:
        return std::nullopt;
    }
}
