// The PSP rasters of the Stories games: 4- and 8-bit levels in tiles of 16
// bytes x 8 rows with a plain palette behind the last level, or 32-bit levels.
#pragma once

#include "formats/stories/TextureEntry.h"
#include "texture/RasterTexture.h"

// Fills `texture` from the PSP raster record and data `entry` locates.
void readPspRaster(StoriesTexture& texture, RsInStream& in, const TextureEntry& entry);
