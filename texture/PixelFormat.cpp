// Names and codes of the texture formats.
#include "texture/PixelFormat.h"

#include "core/RsStream.h"
#include "texture/RasterTexture.h"

namespace {

constexpr uint32_t d3dA8R8G8B8 = 21;
constexpr uint32_t d3dX8R8G8B8 = 22;

} // namespace

const char* pixelFormatName(PixelFormat format)
{
    // Indexed by the enumerator's value, so the strings must stand in the order of PixelFormat.
    static const char* const names[] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "A8R8G8B8", "X8R8G8B8"};
    return names[static_cast<unsigned>(format)];
}

std::optional<PixelFormat> pixelFormatOf(unsigned dxtVersion, bool hasAlpha)
{
    if (dxtVersion == 0)
        return hasAlpha ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8;
    // The DXT formats come first in the enum, so version 1 is value 0 and version 5 is value 4.
    // hasAlpha plays no part here.
    if (dxtVersion <= 5)
        return static_cast<PixelFormat>(dxtVersion - 1);
    return std::nullopt;
}

std::optional<PixelFormat> pixelFormatOf(const RsTexture& texture)
{
    return pixelFormatOf(texture.dxtVersion, texture.hasAlpha != 0);
}

uint32_t direct3DFormat(PixelFormat format)
{
    if (format == PixelFormat::a8r8g8b8)
        return d3dA8R8G8B8;
    if (format == PixelFormat::x8r8g8b8)
        return d3dX8R8G8B8;
    // Just the DXT formats get this far; "DXT1" loads as 0x31545844, its first character in the
    // lowest byte.
    return loadLE32(ddsFourCC(format).value);
}

std::optional<PixelFormat> pixelFormatFromDirect3D(uint32_t code)
{
    if (code == d3dA8R8G8B8)
        return PixelFormat::a8r8g8b8;
    if (code == d3dX8R8G8B8)
        return PixelFormat::x8r8g8b8;
    // Undoes the load in direct3DFormat: 0x35545844 is laid out again as the characters "DXT5",
    // whatever the host's byte order.
    uint8_t fourCC[4];
    storeLE32(fourCC, code);
    return pixelFormatFromDdsFourCC(fourCC);
}

uint32_t rasterFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::dxt1:
        return 0x0200;
    case PixelFormat::a8r8g8b8:
        return 0x0500;
    case PixelFormat::x8r8g8b8:
        return 0x0600;
    default:
        return 0x0300;
    }
}

FourCCHeader ddsFourCC(PixelFormat format)
{
    FourCCHeader code;
    if (isDxt(format)) {
        code = FourCCHeader("DXT");
        // The digit is the version itself: dxt3 has value 2, version 3 and so '3'.
        code.value[3] = static_cast<uint8_t>('0' + dxtVersionOf(format));
    }
    return code;
}

std::optional<PixelFormat> pixelFormatFromDdsFourCC(const uint8_t* code)
{
    FourCCHeader tag;
    // Exactly four bytes are read, so `code` needs no terminating zero.
    std::memcpy(tag.value, code, 4);
    const char digit = tag.charAfterPrefix("DXT");
    if (digit >= '1' && digit <= '5')
        return static_cast<PixelFormat>(digit - '1');
    return std::nullopt;
}

std::optional<NifPixelLayout> nifPixelLayout(uint32_t code)
{
    // The row number is the format code. Codes 2 and 3 share a layout, one index byte per pixel,
    // so a caller can't tell from it whether the palette has alpha.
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
    // Both 32-bit formats are written with four bytes a pixel, so the code alone doesn't preserve
    // which of them the texture had.
    case PixelFormat::a8r8g8b8:
    case PixelFormat::x8r8g8b8:
        return 1;
    default:
        return std::nullopt;
    }
}
