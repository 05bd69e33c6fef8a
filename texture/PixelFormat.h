// The vocabulary of texture data: the formats a texture's levels are held and
// written in, each one's name, the bytes of a level, and the codes by which
// the TXD (Direct3D 9 native), DDS and NIF files name them. Every format
// name, native field and level size is taken from here.
#pragma once

#include <cstdint>
#include <optional>

#include "core/FourCCHeader.h"

class RsTexture;

enum class PixelFormat : uint8_t { dxt1, dxt2, dxt3, dxt4, dxt5, a8r8g8b8, x8r8g8b8 };

// "DXT1".."DXT5", "A8R8G8B8", "X8R8G8B8": the names of the Direct3D formats,
// as tools show them.
const char* pixelFormatName(PixelFormat format);

inline bool isDxt(PixelFormat format) { return format <= PixelFormat::dxt5; }
// 1..5 for the DXT formats, 0 for 32-bit pixels: RsTexture::dxtVersion.
inline uint8_t dxtVersionOf(PixelFormat format)
{
    return isDxt(format) ? static_cast<uint8_t>(static_cast<unsigned>(format) + 1) : 0;
}
// Whether the format carries alpha: RsTexture::hasAlpha of a texture in it.
// DXT1 counts as opaque (its one-bit alpha is not declared).
inline bool hasAlphaOf(PixelFormat format) { return format != PixelFormat::dxt1 && format != PixelFormat::x8r8g8b8; }

// The format of a texture model's fields: dxtVersion 1..5 names a DXT
// format, 0 32-bit pixels with or without alpha; other versions name none.
std::optional<PixelFormat> pixelFormatOf(unsigned dxtVersion, bool hasAlpha);
std::optional<PixelFormat> pixelFormatOf(const RsTexture& texture);

// Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT2..5, 0 for 32-bit pixels.
inline unsigned blockBytes(PixelFormat format)
{
    return format == PixelFormat::dxt1 ? 8 : isDxt(format) ? 16 : 0;
}

// Bytes of a width x height level: whole 4 x 4 blocks for DXT (a level of
// 1 x 1 takes a block), 4 bytes a pixel otherwise. In 64 bits: no side a
// file can give overflows it.
inline uint64_t levelBytes(PixelFormat format, unsigned width, unsigned height)
{
    if (!isDxt(format))
        return uint64_t(width) * height * 4;
    return (uint64_t(width) + 3) / 4 * ((uint64_t(height) + 3) / 4) * blockBytes(format);
}

// The Direct3D 9 format code: 21 (A8R8G8B8), 22 (X8R8G8B8), or the FourCC
// "DXTn" read as a little-endian word.
uint32_t direct3DFormat(PixelFormat format);
// The format a Direct3D code names, of those above; nullopt for any other.
std::optional<PixelFormat> pixelFormatFromDirect3D(uint32_t code);

// The RenderWare raster format of a texture native, without the mipmap flag
// (0x8000) that a texture with more than one level adds: 0x0200 for DXT1,
// 0x0300 for DXT2..5, 0x0500 for A8R8G8B8 and 0x0600 for X8R8G8B8.
uint32_t rasterFormat(PixelFormat format);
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
// green, blue, alpha); nullopt for DXT2 and DXT4, which have no code.
std::optional<uint32_t> nifPixelFormatCode(PixelFormat format);
