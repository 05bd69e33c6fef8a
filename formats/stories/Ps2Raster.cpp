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
uint16_t side(unsigned log2) { return static_cast<uint16_t>(ps2Side(log2)); }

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

// Bytes stored for the raster, up to the next thing stored after it.
uint64_t storedBytes(const TextureEntry& entry) { return entry.dataEnd - entry.dataStart; }

// Whether fields `f` describe a raster whose levels and palette all lie
// within the bytes stored for it.
bool fitsWhole(const Ps2FlagWord& f, const TextureEntry& entry)
{
    return ps2Plausible(f) && rasterBytes(f) <= storedBytes(entry);
}

// Whether a 32-bit raster keeps at least its level 0 there; its later levels
// may be missing.
bool fitsCutShort(const Ps2FlagWord& f, const TextureEntry& entry)
{
    return fitsWhole(f, entry) ||
           (ps2Plausible(f) && f.depth > 31 && colourLevelPixels(f, 0) * sizeof(RsPixel) <= storedBytes(entry));
}

// The flag word of a file read word by word: in the games' order, or
// mirrored when only that order keeps the raster inside the bytes stored for
// it; a game-order word of impossible fields that fits is mirrored too when
// the mirrored fields are possible. A 32-bit raster whose later levels are
// not stored keeps the levels that are.
Ps2FlagWord chooseWordOrder(uint32_t word, const TextureEntry& entry)
{
    Ps2FlagWord game = ps2GameOrder(word);
    if (fitsWhole(game, entry))
        return game;
    Ps2FlagWord mirrored = ps2MirroredOrder(word);
    if (fitsWhole(mirrored, entry))
        return mirrored;
    uint64_t needed = rasterBytes(game);
    if (needed <= storedBytes(entry))
        return game;
    if (game.depth > 31 && colourLevelPixels(game, 0) * sizeof(RsPixel) <= storedBytes(entry))
        return game;
    throwTextureFailure(entry, RsString("needs %llu bytes of raster data at offset %u, but only %u are stored there",
                                        128, static_cast<unsigned long long>(needed), entry.dataStart,
                                        static_cast<unsigned>(storedBytes(entry))));
}

uint32_t readFlagWord(RsInStream& in, const TextureEntry& entry)
{
    in.moveTo(entry.rasterRecord + dataPointerField(entry.layout) + 4);
    return in.readUInt32();
}

} // namespace

// One tool wrote every flag word of a file, so the order belongs to the file.
// Deciding it word by word goes wrong in mirrored files: the mirrored word of
// a 256 x 128 8-bit raster reads in game order as a 2 x 16 32-bit one, which
// fits anywhere. Only when neither order fits every raster (a file damaged,
// or edited by several tools) is each word taken on its own.
Ps2WordOrder choosePs2WordOrder(RsInStream& in, const std::vector<TextureEntry>& entries)
{
    std::vector<uint32_t> words;
    words.reserve(entries.size());
    for (const TextureEntry& entry : entries)
        words.push_back(readFlagWord(in, entry));
    auto every = [&](Ps2FlagWord (*order)(uint32_t), bool (*fits)(const Ps2FlagWord&, const TextureEntry&)) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (!fits(order(words[i]), entries[i]))
                return false;
        return true;
    };
    if (every(ps2GameOrder, fitsWhole))
        return Ps2WordOrder::game;
    if (every(ps2MirroredOrder, fitsWhole))
        return Ps2WordOrder::mirrored;
    if (every(ps2GameOrder, fitsCutShort))
        return Ps2WordOrder::game;
    return Ps2WordOrder::eachWord;
}

Ps2FlagWord ps2RasterFields(RsInStream& in, const TextureEntry& entry)
{
    const uint32_t word = readFlagWord(in, entry);
    return entry.wordOrder == Ps2WordOrder::game       ? ps2GameOrder(word)
           : entry.wordOrder == Ps2WordOrder::mirrored ? ps2MirroredOrder(word)
                                                       : chooseWordOrder(word, entry);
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
