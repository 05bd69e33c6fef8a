// Where the raster of every texture of a Stories dictionary lies: the record
// layout of the file, each raster's data pointer, and how far its data may
// reach before the next thing stored in the file.
#pragma once

#include <vector>

#include "formats/stories/TextureEntry.h"

// Fills `layout`, `dataStart` and `dataEnd` of every entry; `subType` is
// header byte 33. Fails, naming the texture, on a raster record or data
// pointer outside the file.
void locateRasters(RsInStream& file, std::vector<TextureEntry>& entries, uint8_t subType);
