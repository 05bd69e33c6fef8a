// Writing RGBA images as PNG files with libpng.
#pragma once

#include <string>

#include "cli/TextureImage.h"

// Writes `image` to `path` by way of a temporary file beside it, so a failed
// write never leaves a broken PNG where a good one stood; throws RsString.
void writePng(const std::string& path, const RgbaImage& image);
