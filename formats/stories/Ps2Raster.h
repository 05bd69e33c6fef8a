// The PS2 rasters of the Stories games (both record layouts): palettised or
// 32-bit levels, each swizzled or not as its bit of the swizzle mask says.
#pragma once

#include <vector>

#include "formats/stories/Ps2FlagWord.h"
#include "formats/stories/TextureEntry.h"
#include "texture/RasterTexture.h"

// The order of the flag words of every PS2 raster `entries` locate: the
// game's when each raster, every level and its palette, fits before the next
// thing stored after it; else the mirrored order when each fits under that;
// else the game's when each fits with a 32-bit chain cut short; else eachWord.
Ps2WordOrder choosePs2WordOrder(RsInStream& in, const std::vector<TextureEntry>& entries);

// The fields of the flag word of the PS2 raster record `entry` locates, in
// the order the file's words were found to be in (entry.wordOrder).
Ps2FlagWord ps2RasterFields(RsInStream& in, const TextureEntry& entry);

// The side of a PS2 raster whose flag word gives `log2`: fields of six bits
// are taken modulo 32, as the sides a 16-bit size can't hold fail elsewhere.
inline unsigned ps2Side(unsigned log2) { return 1u << (log2 & 31); }

// Fills `texture` from the PS2 raster record and data `entry` locates.
void readPs2Raster(StoriesTexture& texture, RsInStream& in, const TextureEntry& entry);
