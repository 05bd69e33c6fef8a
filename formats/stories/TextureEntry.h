// One texture of a Stories dictionary as the walk of its texture list finds
// it: where its raster record lies and the texture's name.
#pragma once

#include <cstdint>

#include "core/RsString.h"

struct TextureEntry {
    uint32_t rasterRecord = 0; // file offset of the raster record, the dictionary's +8 already applied
    RsString name;
};
