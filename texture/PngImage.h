// RGBA images as PNG files, through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "texture/Decode.h"

// The PNG file of `image`; `path` names the file it is for in the message of
// a failure. A `textureName` is recorded in a tEXt chunk of keyword
// pngTextureKeyword, so that import knows which texture the picture shows.
std::vector<unsigned char> encodePng(const RgbaImage& image, const std::string& path,
                                     const std::string& textureName = std::string());

// Writes `image` to `path` by way of a temporary file beside it, so a failed
// write never leaves a broken PNG where a good one stood; throws RsString.
void writePng(const std::string& path, const RgbaImage& image, const std::string& textureName = std::string());

constexpr const char* pngTextureKeyword = "Korvel texture";

// A PNG file read whole.
struct PngPicture {
    RgbaImage image;         // 8-bit RGBA, whatever colour type the file has
    std::string textureName; // the pngTextureKeyword text; empty when none
};

// Reads the PNG file in the `size` bytes at `bytes`; `path` names it in
// messages. 8-bit (and smaller) files of every colour type are read,
// interlaced or not; 16-bit files, sides above 16384 and truncated or
// damaged files fail with a message saying so.
PngPicture decodePng(const uint8_t* bytes, size_t size, const std::string& path);
