// Textures in output form: DXT blocks, or 32-bit pixels in the byte order
// blue, green, red, alpha (texture natives also hold 16-bit and luminance
// pixels), with the byte size of every mip level and one memory stream
// holding all levels back to back.
#pragma once

#include <optional>

#include "core/BufferStream.h"
#include "texture/PixelFormat.h"

struct RsPixel {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
};
static_assert(sizeof(RsPixel) == 4, "a pixel is four bytes on disk and in memory");

// The descriptive part shared by every texture and the texture native chunk.
class RsTexture {
public:
    RsTexture() = default;
    RsTexture(const RsTexture&) = default;
    RsTexture& operator=(const RsTexture&) = default;

    RsString name;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t dxtVersion = 0; // 0: pixels; 1..5: DXT blocks of that version
    uint8_t hasAlpha = 0;
    // Set for the 16-bit and luminance formats that only texture natives
    // hold (dxtVersion is then 0 and hasAlpha the format's); unset, the
    // levels are DXT or 32-bit pixels as dxtVersion and hasAlpha say.
    std::optional<PixelFormat> packedFormat;
    // The bits per pixel of the palette indices the pixels were expanded
    // from: 4 or 8 for a palettised source (Stories, Manhunt 2 PS2 and PSP,
    // Bully), 0 for any other. The palette itself is not kept: a writer that
    // stores one makes it again from the pixels, which is exact for them.
    uint8_t sourceDepth = 0;

protected:
    ~RsTexture() = default;
};

class PixelRaster;
class IndexRaster;
class NifInStream; // the Bully reader's stream (formats/bully)

class TexRasterStream : public BufferStream {
public:
    explicit TexRasterStream(unsigned n = 0, const void* source = nullptr) : BufferStream(n, source) {}

    // Replaces the contents with one 32-bit pixel per index, taken from the
    // palette; the stream is left rewound.
    void expandIndexed(const IndexRaster& indices, const PixelRaster& palette);
    // Takes over the storage of `pixels` as its bytes, without a copy;
    // `pixels` is left empty and the stream rewound.
    void takePixels(PixelRaster& pixels);
};

class RasterTexture : public RsTexture {
public:
    RasterTexture() = default;
    RasterTexture(const RasterTexture&) = default;
    RasterTexture& operator=(const RasterTexture&) = default;

    // Where level 0 begins in `raster`.
    virtual unsigned dataOffset() const { return 0; }

    DataArray<unsigned int> mipSizes;
    TexRasterStream raster;

protected:
    ~RasterTexture() = default;
};

class NifTexture : public RasterTexture {
public:
    struct NiMipmap {
        uint32_t width;
        uint32_t height;
        uint32_t offset;
    };
    static_assert(sizeof(NiMipmap) == 12, "a NIF mip table entry is 12 bytes");

    // Fills the texture from the NiPixelData block `block` (the Bully reader).
    void readPixelData(NifInStream& in, unsigned block, const RsString& name);
};

// Manhunt 2 PC pixel blocks open with a 128-byte DDS header; the console
// readers fill the raster with the output levels alone.
class Mh2Texture : public RasterTexture {
public:
    unsigned dataOffset() const override { return levelStart; }

    unsigned levelStart = 128;
    // Wii: the form its TPL stores it in, as messages name it ("CMPR", "CMPR
    // with an IA8 alpha image", "RGBA8", ...); empty on the other platforms.
    RsString wiiForm;
};

struct TextureEntry; // formats/stories

class StoriesTexture : public RasterTexture {
public:
    // Fills the texture from the raster record that `entry` names (the
    // Stories reader, formats/stories).
    void readTexture(RsInStream& in, const TextureEntry& entry);
};

// Exchanges red and blue in `count` 32-bit pixels stored red first, giving
// the blue-first order of the output; returns whether any pixel is
// translucent (alpha below 255).
bool exchangeRedAndBlue(unsigned char* pixels, size_t count);

// PS2 alpha (Stories rasters, Manhunt 2 PS2 files) runs from 0 to 128, 128
// opaque: widened to 0..255 by (a * 255) >> 7. Values above 128 do not occur
// in well-formed pixels; they are clamped to opaque instead of wrapping.
constexpr uint8_t widenHalfScaleAlpha(unsigned alpha)
{
    return static_cast<uint8_t>((alpha * 255u) >> 7 > 255u ? 255u : (alpha * 255u) >> 7);
}

// The way back to the half scale: the a whose widened value lies nearest to
// `alpha` (the lower on a tie), so that narrowing inverts widening exactly on
// every value widening gives, and 255 stays opaque.
constexpr uint8_t narrowHalfScaleAlpha(unsigned alpha)
{
    return static_cast<uint8_t>(alpha >= 255u ? 128u : (alpha + 1u) >> 1);
}

// exchangeRedAndBlue for pixels whose alpha is on that half scale, widening
// it as well.
void exchangeRedAndBlueWideningAlpha(unsigned char* pixels, size_t count);

// True-colour pixels, read from red-first source order into RsPixel order.
class PixelRaster : public DataContainer<RsPixel> {
public:
    explicit PixelRaster(unsigned n = 0) : DataContainer<RsPixel>(n) {}

    void readContent(RsInStream& in) override;

    // Stories rasters store alpha at half scale (0..128).
    uint8_t scaleAlpha = 0;
};

// Two 4-bit indices per stored byte, the low nibble first: writes 2n
// indices, one a byte, into `out` from the n bytes at `stored`.
void splitNibbles(unsigned char* out, const unsigned char* stored, size_t n);

// Palette indices, one per element after reading.
class IndexRaster : public DataContainer<unsigned char> {
public:
    explicit IndexRaster(unsigned n = 0) : DataContainer<unsigned char>(n) {}

    void readContent(RsInStream& in) override;
    unsigned paletteSize() const { return packed4 ? 16 : 256; }
    // The highest index the raster holds; 0 when it holds none.
    unsigned highest() const;

    uint8_t packed4 = 0;  // two 4-bit indices per stored byte, low nibble first
    uint8_t swizzled = 0; // stored 8-bit indices have bits 3 and 4 exchanged
};
