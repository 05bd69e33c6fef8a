// PNG output through libpng's simplified API.
#include "texture/PngImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "core/FileStream.h"
#include "core/RsString.h"

std::vector<unsigned char> encodePng(const RgbaImage& image, const std::string& path)
{
    png_image png;
    // libpng expects the structure zeroed and its version set before any call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    // The first call measures the PNG, the second writes it.
    png_alloc_size_t size = 0;
    std::vector<unsigned char> encoded;
    // A null buffer makes libpng store the needed size in `size`; the row stride of 0 means rows
    // packed without padding.
    bool written = png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) != 0;
    if (written) {
        encoded.resize(size);
        written = png_image_write_to_memory(&png, encoded.data(), &size, 0, image.pixels.data(), 0, nullptr) != 0;
    }
    // The message is copied out first, so that the image can be freed on both paths before the
    // throw.
    std::string reason = written ? std::string() : std::string(png.message);
    png_image_free(&png);
    if (!written)
        throw RsString("failed to write file %s: %s", 128, path.c_str(), reason.c_str());
    // The second call sets `size` to the bytes really written, and the buffer is cut to that.
    encoded.resize(size);
    return encoded;
}

void writePng(const std::string& path, const RgbaImage& image)
{
    // Encoding comes before the stream is opened, so a libpng failure throws with no output begun.
    const std::vector<unsigned char> encoded = encodePng(image, path);
    RsFileOutStream out{RsString(path.c_str())};
    for (size_t at = 0; at < encoded.size();) {
        // The length is passed as unsigned, so larger data goes in pieces: 2.5 GiB as 1, 1 and 0.5
        // GiB.
        const unsigned piece = static_cast<unsigned>(std::min<size_t>(encoded.size() - at, 1u << 30));
        out.write(encoded.data() + at, piece);
        at += piece;
    }
    out.commit();
}
