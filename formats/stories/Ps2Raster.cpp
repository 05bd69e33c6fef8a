// Reading PS2 Stories rasters. The record's flag word gives the sides as
// log2, the depth, the level count and a swizzle mask with one bit per level.
// Levels follow level 0 without gaps, each a quarter of the one before, and a
// palette of 2^depth colours follows the last level. Alpha is stored at half
// scale (128 is opaque).
#include "formats/stories/Ps2Raster.h"

#include <algorithm>
#include <vector>

#include "texture/ConsoleLayout.h"

namespace {

// The sides as the reader keeps them: 1 << (log2 & 31) in 16 bits, so sides
// of 2^16 and more hold no pixels.
uint16_t side(unsigned log2) { return static_cast<uint16_t>(1u << (log2 & 31)); }

// Levels a raster lays out: its level field, at least 1.
unsigned storedLevels(const Ps2FlagWord& f) { return f.levels > 1 ? f.levels : 1; }

// Pixels of 32-bit level i: a quarter of the level before, as for palettised
// levels; counted from the whole level-0 area, so a strip keeps its levels
// after a side reached 1.
uint64_t colourLevelPixels(const Ps2FlagWord& f, unsigned level)
{
    return (static_cast<uint64_t>(side(f.widthBits)) * side(f.heightBits)) >> (2 * level);
}

// Bytes the raster takes in the file: every level, and the palette.
uint64_t rasterBytes(const Ps2FlagWord& f)
{
    uint64_t bytes = 0;
    if (f.depth > 31) {
        for (unsigned i = 0; i < storedLevels(f); ++i)
            bytes += colourLevelPixels(f, i) * sizeof(RsPixel);
        return bytes;
    }
    uint64_t levelZero = static_cast<uint64_t>(side(f.widthBits)) * side(f.heightBits) * f.depth / 8;
    for (unsigned i = 0; i < storedLevels(f); ++i)
        bytes += levelZero >> (2 * i);
    return bytes + (static_cast<uint64_t>(1) << f.depth) * sizeof(RsPixel);
}

// The flag word in the games' order, or mirrored when only that order keeps
// the raster inside the bytes stored for it (the mirrored word of a 64 x 32
// raster reads in game order as a plausible 128 x 4096 one, so the fields
// alone cannot tell); a game-order word of impossible fields that fits is
// mirrored too when the mirrored fields are possible. A 32-bit raster whose later levels are not stored keeps
// the levels that are.
Ps2FlagWord chooseOrder(uint32_t word, const TextureEntry& entry)
{
    uint64_t stored = entry.dataEnd - entry.dataStart;
    Ps2FlagWord game = ps2GameOrder(word);
    uint64_t needed = rasterBytes(game);
    if (needed <= stored && ps2Plausible(game))
        return game;
    Ps2FlagWord mirrored = ps2MirroredOrder(word);
    if (ps2Plausible(mirrored) && rasterBytes(mirrored) <= stored)
        return mirrored;
    if (needed <= stored)
        return game;
    if (game.depth > 31 && colourLevelPixels(game, 0) * sizeof(RsPixel) <= stored)
        return game;
    throwTextureFailure(entry, RsString("needs %llu bytes of raster data at offset %u, but only %u are stored there",
                                        128, static_cast<unsigned long long>(needed), entry.dataStart,
                                        static_cast<unsigned>(stored)));
}

} // namespace

Ps2FlagWord ps2RasterFields(RsInStream& in, const TextureEntry& entry)
{
    in.moveTo(entry.rasterRecord + dataPointerField(entry.layout) + 4);
    return chooseOrder(in.readUInt32(), entry);
}

void readPs2Raster(StoriesTexture& texture, RsInStream& in, const TextureEntry& entry)
{
    Ps2FlagWord f = ps2RasterFields(in, entry);
    texture.width = side(f.widthBits);
    texture.height = side(f.heightBits);
    texture.dxtVersion = 0;
    const bool trueColour = f.depth > 31;
    if (!trueColour && f.depth != 4 && f.depth != 8)
        throwTextureFailure(entry, RsString("has %u bits per pixel: PS2 rasters have 4, 8 or 32", 64, f.depth));

    // The levels, and the palette right behind them; a 32-bit chain may end
    // early, so only what lies before the next thing stored is read.
    const uint64_t stored = entry.dataEnd - entry.dataStart;
    const uint64_t paletteBytes = trueColour ? 0 : (static_cast<uint64_t>(1) << f.depth) * sizeof(RsPixel);
    const uint64_t levelBytes = std::min(rasterBytes(f), stored) - paletteBytes;
    in.moveTo(entry.dataStart);
    requireAvailable(in, levelBytes + paletteBytes);
    std::vector<uint8_t> bytes(static_cast<size_t>(levelBytes + paletteBytes));
    if (!bytes.empty())
        in.read(bytes.data(), static_cast<unsigned>(bytes.size()));

    ConsoleRaster raster;
    raster.depth = trueColour ? 32 : f.depth;
    raster.width = texture.width;
    raster.height = texture.height;
    raster.levelCount = f.levels;
    raster.rows = ConsoleRaster::quarters;
    raster.swizzleBits = f.swizzleMask;
    raster.clutOrder = true;
    raster.halfScaleAlpha = true;
    raster.alphaFlag = trueColour ? ConsoleRaster::pixels : ConsoleRaster::paletteUpToHighestSlot;
    expandConsoleLevels(raster, bytes.data(), static_cast<size_t>(levelBytes),
                        trueColour ? nullptr : bytes.data() + levelBytes, texture);
    // A palettised raster with a level field of 0 still has level 0's indices
    // stored and expanded, but names no level for the dictionary.
    if (!trueColour && f.levels == 0)
        texture.mipSizes.resize(0);
}
