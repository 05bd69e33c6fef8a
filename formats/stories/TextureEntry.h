// One texture of a Stories dictionary as the walk of its texture list finds
// it, and where its raster lies once the file's record layout is known.
#pragma once

#include <cstdint>

#include "core/RsString.h"
#include "formats/stories/Ps2FlagWord.h"
#include "formats/stories/RasterLayout.h"

struct TextureEntry {
    uint32_t textureRecord = 0; // file offset of the 80-byte texture record
    uint32_t rasterRecord = 0;  // file offset of the raster record, as the texture record names it
    RsString name;
    RasterLayout layout = RasterLayout::ps2Short; // the same for every texture of a file
    uint32_t dataStart = 0; // where the raster data begin
    uint32_t dataEnd = 0;   // where the next thing stored after them begins: the data end there at the latest
    Ps2WordOrder wordOrder = Ps2WordOrder::game; // PS2: the order of the file's flag words
};

// Fails with `what` said of the texture: "the texture <name> of this Stories
// tex file <what>".
[[noreturn]] void throwTextureFailure(const TextureEntry& entry, const RsString& what);
