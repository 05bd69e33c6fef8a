// The PS2 rasters of the Stories games (both record layouts): palettised or
// 32-bit levels, each swizzled or not as its bit of the swizzle mask says.
#pragma once

#include "formats/stories/Ps2FlagWord.h"
#include "formats/stories/TextureEntry.h"
#include "texture/RasterTexture.h"

// The fields of the flag word of the PS2 raster record `entry` locates, in
// the order the reader takes them (the games' order, or the mirrored one).
Ps2FlagWord ps2RasterFields(RsInStream& in, const TextureEntry& entry);

// Fills `texture` from the PS2 raster record and data `entry` locates.
void readPs2Raster(StoriesTexture& texture, RsInStream& in, const TextureEntry& entry);
