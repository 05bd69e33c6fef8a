// The struct of Direct3D 8 (platform 8) and Direct3D 9 (platform 9) texture
// natives, both ways. The two share their layout: an 88-byte header (platform,
// filter flags, name, mask, raster format, then at offset 76 Direct3D 8's
// alpha flag or Direct3D 9's Direct3D format, sides, depth, level count,
// raster type, and at offset 87 Direct3D 8's DXT version or Direct3D 9's
// flags), a palette for PAL8 and PAL4 rasters, then each level as a byte
// count and its bytes.
#pragma once

#include "rw/TextureNative.h"

// Reads the struct payload of a Direct3D 8 or 9 native from `in`, which
// stands at its first byte, up to `structEnd`, into `native` (its layout
// included). `position` is the native chunk's, for messages. Palettised
// levels become 32-bit pixels. Throws RsString naming the texture for a
// format it doesn't know and for any count or size the struct can't hold.
void readD3dNative(RsInStream& in, unsigned structEnd, unsigned position, RwTextureNativeSection& native);

// The bytes writeD3dNative writes for `native`, whose layout was read from a
// Direct3D 8 or 9 native.
unsigned d3dNativeStructSize(const RwTextureNativeSection& native);
// Writes the struct payload in the platform of `native.layout`: the stored
// header fields where the texture keeps its format, those of its new format
// otherwise; a palettised native palettises its pixels again (exactly when
// their colours fit).
void writeD3dNative(RsOutStream& out, const RwTextureNativeSection& native);

// The header fields a Direct3D 8 or 9 native of `format` carries.
struct D3dNativeFields {
    uint32_t rasterFormat; // without the mipmap flag
    uint32_t formatField;
    uint8_t depth;
    uint8_t lastByte;
};
D3dNativeFields d3dNativeFields(uint32_t platform, PixelFormat format, bool hasAlpha);
