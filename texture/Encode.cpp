// A first encoder: libsquish's cluster fit for DXT, a reordering for 32-bit.
#include "texture/Encode.h"

#include <squish.h>

#include "core/RsString.h"

std::vector<uint8_t> encodeLevel(const RgbaImage& level, PixelFormat format, unsigned)
{
    if (!isDxt(format)) {
        std::vector<uint8_t> out(level.pixels.size());
        const bool alpha = hasAlphaOf(format);
        for (size_t i = 0; i + 3 < level.pixels.size(); i += 4) {
            out[i] = level.pixels[i + 2];
            out[i + 1] = level.pixels[i + 1];
            out[i + 2] = level.pixels[i];
            out[i + 3] = alpha ? level.pixels[i + 3] : 255;
        }
        return out;
    }
    int flags = squish::kColourClusterFit;
    if (format == PixelFormat::dxt1)
        flags |= squish::kDxt1;
    else if (format == PixelFormat::dxt3)
        flags |= squish::kDxt3 | squish::kWeightColourByAlpha;
    else if (format == PixelFormat::dxt5)
        flags |= squish::kDxt5 | squish::kWeightColourByAlpha;
    else
        throw RsString("%s is not a format Korvel encodes", 64, pixelFormatName(format));
    std::vector<uint8_t> out(levelBytes(format, level.width, level.height));
    squish::CompressImage(level.pixels.data(), int(level.width), int(level.height), out.data(), flags);
    return out;
}

bool hasPartialAlpha(const RgbaImage& image)
{
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 0 && image.pixels[i] != 255)
            return true;
    return false;
}
