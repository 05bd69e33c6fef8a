// The colour block of DXT1 to DXT5: two 5:6:5 end points and sixteen 2-bit
// indices into the palette the decoder builds from them (texture/Decode).
#pragma once

#include <cstdint>

// DXT1's colour block may take the three-colour mode, and its pixels of
// alpha below 128 take that mode's transparent entry. The colour blocks of
// DXT2 to DXT5 always have four colours; each pixel's colour counts by its
// alpha there, as a translucent pixel shows less of its colour.
enum class ColourBlockKind { dxt1, weightedByAlpha };

// Encodes the colours of the 4 x 4 pixels `rgba` (rows top to bottom, RGBA)
// into the 8 bytes at `out`. Bit i of `mask` is set where pixel i lies inside
// the level; the others count nothing. The bytes depend on the pixels alone.
void encodeColourBlock(const uint8_t rgba[64], int mask, ColourBlockKind kind, uint8_t out[8]);
