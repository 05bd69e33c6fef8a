// Reading true-colour and index rasters, and expanding indices through a
// palette into 32-bit pixels.
#include "texture/RasterTexture.h"

void PixelRaster::readContent(RsInStream& in)
{
    if (count == 0)
        return;
    in.read(data, count * 4);
    RsPixel* pixel = data;
    RsPixel* end = data + count;
    // Sources store red first; the output wants blue first.
    if (scaleAlpha) {
        // Half-scale alpha: 128 is opaque. Values above 128 do not occur in
        // well-formed files; they are clamped to opaque instead of wrapping.
        for (; pixel != end; ++pixel) {
            uint8_t red = pixel->blue;
            pixel->blue = pixel->red;
            pixel->red = red;
            unsigned a = (pixel->alpha * 255u) >> 7;
            pixel->alpha = static_cast<uint8_t>(a > 255 ? 255 : a);
        }
    } else {
        for (; pixel != end; ++pixel) {
            uint8_t red = pixel->blue;
            pixel->blue = pixel->red;
            pixel->red = red;
        }
    }
}

void IndexRaster::readContent(RsInStream& in)
{
    if (count != 0)
        in.read(data, count);
    if (packed4) {
        DataContainer<unsigned char> stored(*this);
        release();
        allocate(stored.count * 2, nullptr);
        const unsigned char* source = stored.data;
        for (unsigned i = 0; i < stored.count; ++i) {
            data[2 * i] = source[i] & 0x0F;
            data[2 * i + 1] = source[i] >> 4;
        }
    } else if (swizzled) {
        // PS2-era CLUT layout: bits 3 and 4 of every 8-bit index are exchanged.
        for (unsigned i = 0; i < count; ++i) {
            unsigned v = data[i];
            data[i] = static_cast<unsigned char>((v & 0xE7) | ((v & 0x08) << 1) | ((v & 0x10) >> 1));
        }
    }
}

void TexRasterStream::expandIndexed(const IndexRaster& indices, const PixelRaster& palette)
{
    if (palette.count != indices.paletteSize())
        throw RsString("%u, %u", 32, palette.count, indices.paletteSize());
    if (static_cast<uint64_t>(indices.count) * 4 > containerByteLimit)
        throwAllocationFailure(indices.count * 4);
    resize(indices.count * 4);
    // One word store per index, straight from the palette: this loop runs over
    // every pixel of every palettised texture.
    const unsigned char* index = indices.data;
    const RsPixel* colours = palette.data;
    RsPixel* out = reinterpret_cast<RsPixel*>(data);
    for (unsigned i = 0; i < indices.count; ++i)
        out[i] = colours[index[i]];
    moveTo(0);
}
