// PNG and DDS files for the picture import tests, written from the file
// formats' own definitions (PNG's chunks as its standard defines them, through zlib, the
// DDS_HEADER of Direct3D) and independent of the product's picture code.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/Files.h"

namespace korvel_test {

struct PngOptions {
    unsigned bitDepth = 8;   // 8 or 16
    bool interlaced = false; // Adam7
    std::string textureName; // a "Korvel texture" tEXt chunk when set
    bool rgb = false;        // colour type 2 (no alpha) instead of 6
};

// A PNG of `width` x `height` RGBA pixels (red first, rows top to bottom).
// 16-bit files repeat each byte; RGB files drop alpha.
Bytes pngFile(unsigned width, unsigned height, const Bytes& rgba, const PngOptions& options = {});

// A DDS file: FourCC "DXT1".."DXT5" (or any other four characters) for
// `fourCC`, or an empty `fourCC` for 32-bit blue-green-red-alpha pixels with
// masks (alpha mask 0xFF000000 when `alpha`). `levels` are stored back to
// back; `mipCount` is written as given.
Bytes ddsFile(const std::string& fourCC, unsigned width, unsigned height, unsigned mipCount, const Bytes& levels,
              bool alpha = true);

// An RGBA picture of smooth colour and alpha, different for each seed.
Bytes gradientPicture(unsigned width, unsigned height, unsigned seed, bool opaque = false);

} // namespace korvel_test
