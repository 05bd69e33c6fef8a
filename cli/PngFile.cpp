// PNG output through libpng's simplified API.
#include "cli/PngFile.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/RsString.h"

void writePng(const std::string& path, const RgbaImage& image)
{
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!file) {
        if (fd >= 0) {
            close(fd);
            unlink(temporary.c_str());
        }
        throw RsString("failed to open file %s for %s %s", 128, path.c_str(), "binary", "writing");
    }
    // mkstemp makes the file readable by its owner only; give the PNG the
    // permissions of an ordinary new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    bool written = png_image_write_to_stdio(&png, file, 0, image.pixels.data(), 0, nullptr) != 0;
    std::string reason = written ? std::string() : std::string(png.message);
    png_image_free(&png);
    bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        if (!reason.empty())
            throw RsString("failed to write file %s: %s", 128, path.c_str(), reason.c_str());
        throw RsString("failed to write file %s", 128, path.c_str());
    }
}
