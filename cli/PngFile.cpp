// PNG output through libpng's simplified API.
#include "cli/PngFile.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/FileStream.h"
#include "core/RsString.h"

// The whole PNG is encoded in memory first, so an encoding failure throws before the output stream
// is opened.
void writePng(const std::string& path, const RgbaImage& image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    // The first call measures the PNG, the second writes it.
    png_alloc_size_t size = 0;
    std::vector<unsigned char> encoded;
    // A null buffer makes libpng only compute the size. The row stride of 0 means rows packed
    // without gaps, 4 bytes per pixel.
    bool written = png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) != 0;
    if (written) {
        encoded.resize(size);
        written = png_image_write_to_memory(&png, encoded.data(), &size, 0, image.pixels.data(), 0, nullptr) != 0;
    }
    std::string reason = written ? std::string() : std::string(png.message);
    png_image_free(&png);
    if (!written)
        throw RsString("failed to write file %s: %s", 128, path.c_str(), reason.c_str());

    RsFileOutStream out{RsString(path.c_str())};
    for (png_alloc_size_t at = 0; at < size;) {
        // The length is passed as unsigned, so large data go out in pieces of at most 1 GiB: 2.5
        // GiB takes three writes.
        const unsigned piece = static_cast<unsigned>(std::min<png_alloc_size_t>(size - at, 1u << 30));
        out.write(encoded.data() + at, piece);
        at += piece;
    }
    // Reached only when every piece was written; a throw above skips it.
    out.commit();
}
