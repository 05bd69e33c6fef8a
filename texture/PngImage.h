// RGBA images as PNG files, through libpng.
#pragma once

#include <string>
#include <vector>

#include "texture/Decode.h"

// The PNG file of `image`; `path` names the file it is for in the message of
// a failure.
std::vector<unsigned char> encodePng(const RgbaImage& image, const std::string& path);

// Writes `image` to `path` by way of a temporary file beside it, so a failed
// write never leaves a broken PNG where a good one stood; throws RsString.
void writePng(const std::string& path, const RgbaImage& image);
