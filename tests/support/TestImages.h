// Synthetic texture content for tests, benchmarks and samples: smooth value
// noise with a little grain, as 32-bit pixels, 8-bit palette indices or DXT
// blocks made by a small DXT encoder. Deterministic for a given seed.
#pragma once

#include "tests/support/Files.h"

namespace korvel_test {

// width x height pixels, bytes blue, green, red, alpha, rows top to bottom.
Bytes makeBgraImage(uint32_t width, uint32_t height, unsigned seed);

// width x height palette indices: quantised noise with some dithering.
Bytes makePaletteIndices(uint32_t width, uint32_t height, unsigned seed);

// Box-filters a BGRA image to half its size (each side at least 1).
Bytes halveBgraImage(const Bytes& image, uint32_t width, uint32_t height);

// DXT1 (8 bytes a 4x4 block) or DXT5 (16 bytes) blocks of a BGRA image; sides
// below 4 are padded to one block.
Bytes encodeDxt(const Bytes& image, uint32_t width, uint32_t height, unsigned version);

} // namespace korvel_test
