// Decoding level 0 of a texture for previews.
#include "cli/TextureImage.h"

#include <squish.h>

#include "core/RsString.h"

RgbaImage decodeLevel0(const RsTexture& texture, const uint8_t* data, unsigned size)
{
    const char* name = texture.name.c_str();
    if (texture.width == 0 || texture.height == 0)
        throw RsString("texture %s has no pixels", 64, name);
    if (texture.dxtVersion > 5)
        throw RsString("texture %s has the unknown DXT version %u", 64, name, static_cast<unsigned>(texture.dxtVersion));

    uint64_t pixelCount = uint64_t(texture.width) * texture.height;
    uint64_t needed;
    if (texture.dxtVersion == 0) {
        needed = pixelCount * 4;
    } else {
        uint64_t blocks = uint64_t((texture.width + 3) / 4) * ((texture.height + 3) / 4);
        needed = blocks * (texture.dxtVersion == 1 ? 8 : 16);
    }
    if (size < needed)
        throw RsString("texture %s: level 0 holds %u bytes, fewer than its size and format need", 96, name, size);

    // The level held at least `needed` bytes, so the image is at most 8 times
    // the file's size (DXT1: 8 bytes for 16 pixels of 4 bytes).
    RgbaImage image;
    image.width = texture.width;
    image.height = texture.height;
    image.pixels.resize(static_cast<size_t>(pixelCount) * 4);
    uint8_t* out = image.pixels.data();
    if (texture.dxtVersion == 0) {
        const uint8_t opaque = texture.hasAlpha ? 0 : 0xFF;
        for (uint64_t i = 0; i < pixelCount; ++i) {
            const uint8_t* bgra = data + i * 4;
            out[i * 4 + 0] = bgra[2];
            out[i * 4 + 1] = bgra[1];
            out[i * 4 + 2] = bgra[0];
            out[i * 4 + 3] = static_cast<uint8_t>(bgra[3] | opaque);
        }
    } else {
        // DXT2 and DXT4 are the premultiplied-alpha twins of DXT3 and DXT5;
        // their blocks decode alike and the preview shows them as stored.
        int flags = texture.dxtVersion == 1 ? squish::kDxt1 : texture.dxtVersion <= 3 ? squish::kDxt3 : squish::kDxt5;
        squish::DecompressImage(out, texture.width, texture.height, data, flags);
    }
    return image;
}
