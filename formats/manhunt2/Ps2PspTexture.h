// PS2 and PSP texture records: 104 bytes, little-endian, byte for byte the
// same on both consoles; only the pixel data differ (PS2: swizzled levels,
// CLUT-ordered palettes, alpha on a 0..128 scale; PSP: tiled rasters, alpha
// as stored). Nothing in the header says which console wrote a file, so the
// records are read first and their signals decide.
#pragma once

#include "formats/manhunt2/Mh2Frame.h"
#include "texture/ConsoleLayout.h"
#include "texture/RasterTexture.h"

namespace ps2PspRecord {
constexpr unsigned size = 104;
constexpr unsigned name = 8, nameSize = 64, width = 72, height = 76, depth = 80, pitch = 84, levelCount = 92,
                   swizzle = 93, pixels = 96, palette = 100;
}

struct Ps2PspRecord {
    explicit Ps2PspRecord(const uint8_t* bytes);

    RsString name;
    uint32_t width, height;
    uint32_t depth;      // 4 or 8: palette indices; 32: R, G, B, A
    uint32_t pitch;      // bytes a row of level 0, padding included
    uint8_t levelCount;
    uint8_t swizzle;     // PS2: bit i set, level i is swizzled
    uint32_t pixels;     // offset of the pixel data
    uint32_t palette;    // offset of the palette; 0 for 32-bit textures
};

// What the records say about the console that wrote them.
class ConsoleSignals {
public:
    // Takes one record's signals; reads its palette's alpha bytes when the
    // palette lies inside the dictionary.
    void add(const Ps2PspRecord& record, RsInStream& data);

    // 1 PS2, 2 PSP, 0 when the signals say nothing or disagree.
    enum Verdict { unknown, ps2, psp };
    Verdict verdict() const;
    // Signals pointing both ways.
    bool disagree() const;

private:
    bool swizzled = false;    // a non-zero swizzle byte: only the PS2 swizzles
    bool padded16 = false;    // a row under 16 bytes padded to 16: only the PSP
    uint64_t alpha80 = 0;     // palette alpha bytes of 0x80, PS2's opaque
    uint64_t alphaFF = 0;     // and of 0xFF, the PSP's
};

// The bytes the first `levels` levels of the record's pixel data take, as the
// console lays them out (ConsoleRaster's rows), without the palette.
uint64_t ps2PspStoredBytes(const Ps2PspRecord& record, unsigned levels, bool ps2);

// How the record's levels lie, for reading and writing alike.
ConsoleRaster ps2PspRaster(const Ps2PspRecord& record, bool ps2);

// Fills `texture` with the record's levels as 32-bit pixels. Returns the
// bytes it read from the dictionary (pixels and palette), which the caller
// counts against the dictionary's size.
uint64_t readPs2PspTexture(Mh2Texture& texture, RsInStream& data, const Ps2PspRecord& record, bool ps2);
