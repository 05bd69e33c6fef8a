// RGBA levels to one palette of 16 or 256 entries and an index per pixel, as
// the PS2 and PSP keep palettised textures: colours that already fit are
// mapped exactly, others are quantised with libimagequant over all levels at
// once, so that every level reads the same palette.
#pragma once

#include <cstdint>
#include <vector>

#include "texture/Decode.h"

struct PalettedLevels {
    // Red, green, blue, alpha (full scale), 4 bytes an entry; at most the
    // palette size asked for, and only the entries the indices use or the
    // quantiser chose.
    std::vector<uint8_t> palette;
    // Each level's indices into `palette`, one a byte, in rows.
    std::vector<std::vector<uint8_t>> indices;
};

// Quantises `levels` to one palette of `paletteSize` entries (2 to 256).
// When the levels hold no more distinct colours than that, the palette is
// those colours in the order they first occur, and every pixel reads back
// exactly. When only level 0 fits, level 0 still reads back exactly: its
// colours come first, the free entries are quantised from the other levels,
// which take their nearest entries. Throws RsString for an empty level list,
// an empty level or a palette size outside 2..256.
PalettedLevels quantiseLevels(const std::vector<RgbaImage>& levels, unsigned paletteSize);
