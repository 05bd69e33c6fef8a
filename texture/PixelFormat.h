// The vocabulary of texture data: the formats a texture's levels are held and
// written in, each one's name, the bytes of a level, and the codes by which
// TXD natives (Direct3D 8 and 9), DDS and NIF files name them. Every format
// name, native field and level size is taken from here.
#pragma once

#include <cstdint>
#include <optional>

#include "core/FourCCHeader.h"

class RsTexture;

// DXT blocks, 32-bit pixels, and the 16-bit and luminance formats of
// Direct3D texture natives, which stay in their own format. Little-endian
// texels: R5G6B5 red in bits 11-15, green 5-10, blue 0-4; A1R5G5B5 alpha in
// bit 15, red 10-14, green 5-9, blue 0-4; X1R5G5B5 the same with bit 15
// unused; A4R4G4B4 alpha 12-15, red 8-11, green 4-7, blue 0-3; L8 one
// luminance byte; A8L8 luminance in the low byte, alpha in the high one.
// Palettised natives are not among them: their pixels are held as 32-bit
// ones, and the writer that stores a palette makes it anew.
enum class PixelFormat : uint8_t {
    dxt1,
    dxt2,
    dxt3,
    dxt4,
    dxt5,
    a8r8g8b8,
    x8r8g8b8,
    r5g6b5,
    a1r5g5b5,
    x1r5g5b5,
    a4r4g4b4,
    l8,
    a8l8,
};
constexpr unsigned pixelFormatCount = 13;

// "DXT1".."DXT5", "A8R8G8B8", "X8R8G8B8", "R5G6B5", "A1R5G5B5", "X1R5G5B5",
// "A4R4G4B4", "L8", "A8L8": the names of the Direct3D formats, as tools show
// them.
const char* pixelFormatName(PixelFormat format);

inline bool isDxt(PixelFormat format) { return format <= PixelFormat::dxt5; }
// 1..5 for the DXT formats, 0 for pixels: RsTexture::dxtVersion.
inline uint8_t dxtVersionOf(PixelFormat format)
{
    return isDxt(format) ? static_cast<uint8_t>(static_cast<unsigned>(format) + 1) : 0;
}
// The 16-bit and luminance formats, which only texture natives hold.
inline bool isPacked(PixelFormat format) { return format >= PixelFormat::r5g6b5; }
// Whether the format carries alpha: RsTexture::hasAlpha of a texture in it.
// DXT1 counts as opaque (its one-bit alpha is not declared).
bool hasAlphaOf(PixelFormat format);
// Bits of one pixel of the formats that store pixels: 32, 16 or 8; 0 for DXT.
unsigned bitsPerPixel(PixelFormat format);

// The format of a texture model's fields: dxtVersion 1..5 names a DXT
// format, 0 32-bit pixels with or without alpha; other versions name none.
std::optional<PixelFormat> pixelFormatOf(unsigned dxtVersion, bool hasAlpha);
// A texture's format: its packedFormat when set, else as above.
std::optional<PixelFormat> pixelFormatOf(const RsTexture& texture);
// Sets the fields of `texture` that name `format`: dxtVersion, packedFormat
// and, but for DXT1 (whose flag tells whether its one-bit alpha is used),
// hasAlpha.
void setPixelFormat(RsTexture& texture, PixelFormat format);

// Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT2..5, 0 for 32-bit pixels.
inline unsigned blockBytes(PixelFormat format)
{
    return format == PixelFormat::dxt1 ? 8 : isDxt(format) ? 16 : 0;
}

// Bytes of one row of pixels: Direct3D surfaces pad each row to whole
// 32-bit words, as every stored native with rows under 4 bytes does (an
// 8-bit 2 x 2 level takes 8 bytes, a 16-bit 1 x 1 one 4). 32-bit rows are
// never padded; 0 for DXT.
inline uint64_t rowBytes(PixelFormat format, unsigned width)
{
    return (uint64_t(width) * bitsPerPixel(format) / 8 + 3) / 4 * 4;
}
// A row without that padding, as some tools write small levels.
inline uint64_t unpaddedRowBytes(PixelFormat format, unsigned width)
{
    return uint64_t(width) * bitsPerPixel(format) / 8;
}

// Bytes of a width x height level: whole 4 x 4 blocks for DXT (a level of
// 1 x 1 takes a block), padded rows otherwise. In 64 bits: no side a file
// can give overflows it.
inline uint64_t levelBytes(PixelFormat format, unsigned width, unsigned height)
{
    if (!isDxt(format))
        return rowBytes(format, width) * height;
    return (uint64_t(width) + 3) / 4 * ((uint64_t(height) + 3) / 4) * blockBytes(format);
}

// The Direct3D 9 format code (D3DFORMAT): 21 A8R8G8B8, 22 X8R8G8B8,
// 23 R5G6B5, 24 X1R5G5B5, 25 A1R5G5B5, 26 A4R4G4B4, 50 L8, 51 A8L8, or the
// FourCC "DXTn" read as a little-endian word.
uint32_t direct3DFormat(PixelFormat format);
// The format a Direct3D code names, of those above; nullopt for any other.
std::optional<PixelFormat> pixelFormatFromDirect3D(uint32_t code);
// Direct3D's code for 8-bit palette indices (P8), which Direct3D 9 natives
// with a palette carry.
constexpr uint32_t direct3DPalette8 = 41;

// The RenderWare raster format of a texture native, its pixel format in
// bits 8-11, without the flags: 0x0200 (C565) for DXT1, 0x0300 (C4444) for
// DXT2..5, whose raster format only hints at alpha; 0x0500 C8888, 0x0600
// C888 (32-bit, the fourth byte unused), 0x0200 C565, 0x0100 C1555, 0x0A00
// C555, 0x0300 C4444, 0x0400 LUM8; A8L8 has none of its own and takes 0
// ("default"), as the stored one does.
uint32_t rasterFormat(PixelFormat format);
// The pixel format that the raster format's bits 8-11 name for a native
// whose levels are pixels (Direct3D 8 natives name no Direct3D format):
// C1555, C565, C4444, LUM8, C8888, C888, C555; nullopt for any other.
std::optional<PixelFormat> pixelFormatFromRaster(uint32_t raster);
constexpr uint32_t rasterPixelFormatMask = 0x0F00;
// The flags of the raster format word.
constexpr uint32_t rasterAutoMipmap = 0x1000;
constexpr uint32_t rasterPalette8 = 0x2000;
constexpr uint32_t rasterPalette4 = 0x4000;
constexpr uint32_t rasterHasMipmaps = 0x8000;

// The DDS pixel format FourCC of a DXT format, "DXT1".."DXT5"; all zero for
// 32-bit pixels, which DDS describes by masks.
FourCCHeader ddsFourCC(PixelFormat format);
// The DXT format a DDS FourCC names: "DXT1".."DXT5" only, so "DXT6" or
// "DX10" give nullopt.
std::optional<PixelFormat> pixelFormatFromDdsFourCC(const uint8_t* code);

// How a NiPixelData block (Gamebryo 20.x, as Bully writes it) stores its
// image, by format code: 0 RGB, 1 RGBA, 2 palette, 3 palette with alpha,
// 4 DXT1, 5 DXT3, 6 DXT5.
struct NifPixelLayout {
    uint8_t dxtVersion;    // 0 for images that become 32-bit pixels
    uint8_t bytesPerPixel; // of the stored image, 0 for DXT data
    bool indexed;          // 8-bit indices into a NiPalette block
};
std::optional<NifPixelLayout> nifPixelLayout(uint32_t code);
// The NiPixelData format code a texture of `format` is written with: 4, 5, 6
// for DXT1, DXT3, DXT5 (their blocks), 1 for 32-bit pixels (stored red,
// green, blue, alpha); nullopt for DXT2 and DXT4, which have no code, and
// for the 16-bit and luminance formats.
std::optional<uint32_t> nifPixelFormatCode(PixelFormat format);
