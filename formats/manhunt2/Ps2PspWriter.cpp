// The PS2 and PSP writer. Each replaced texture's levels come from the
// replacement (those it lacks filtered down from its level 0), are quantised to one palette for all levels, and are stored through
// the console layout the reader expands them with: PS2 swizzled levels, CLUT
// order and alpha on 0..128; PSP tiles and plain palettes.
#include "formats/manhunt2/Ps2PspWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/WorkThreads.h"
#include "formats/manhunt2/Mh2Frame.h"
#include "formats/manhunt2/Ps2PspTexture.h"
#include "texture/ConsoleLayout.h"
#include "texture/Decode.h"
#include "texture/MipChain.h"
#include "texture/Palette.h"

namespace {

constexpr unsigned pixelBlock = 1, paletteBlock = 2; // the frame's kinds of data block
constexpr unsigned alignment = 16;
// The texture units of both consoles address sides of at most 1024.
constexpr unsigned largestSide = 1024;
// Retail chains end at 8 pixels.
constexpr unsigned smallestLevelSide = 8;

bool powerOfTwo(unsigned side) { return side != 0 && (side & (side - 1)) == 0; }

// The swizzle bits of a size the original did not have. The game's tools'
// rule is unknown; this one fits most retail textures: a level is swizzled
// when it is at most 256 wide, at least 16 high and at least 16 (8-bit) or
// 32 (4-bit) wide, sides powers of two. As in retail files, bits past the
// level count follow the same rule.
uint8_t swizzleBitsFor(unsigned width, unsigned height, unsigned depth)
{
    if (depth == 32 || !powerOfTwo(width) || !powerOfTwo(height))
        return 0;
    const unsigned minWidth = depth == 4 ? 32 : 16;
    uint8_t bits = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned w = width >> i, h = height >> i;
        if (w >= minWidth && w <= 256 && h >= 16)
            bits = static_cast<uint8_t>(bits | (1u << i));
    }
    return bits;
}

// The rows of a new size: the natural row, at least 8 bytes on the PS2 and
// whole 16-byte columns on the PSP.
uint32_t pitchFor(unsigned width, unsigned depth, bool ps2)
{
    const uint32_t row = (width * depth + 7) / 8;
    return ps2 ? std::max<uint32_t>(row, 8) : (std::max<uint32_t>(row, 16) + 15) / 16 * 16;
}

// One replaced texture, laid out before the frame is.
struct NewTexture {
    Ps2PspRecord record;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

std::vector<RgbaImage> levelsOf(const RwTextureNativeSection& texture, unsigned count)
{
    std::vector<RgbaImage> levels;
    unsigned i = 0;
    texture.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        if (i < count)
            levels.push_back(decodeLevel(texture, i, bytes, size));
        ++i;
    });
    // Levels the replacement lacks are filtered down from its level 0.
    if (levels.size() < count) {
        std::vector<RgbaImage> chain = buildMipChain(levels.front(), count);
        std::move(levels.begin(), levels.end(), chain.begin());
        return chain;
    }
    return levels;
}

// Fails, naming the texture, for a size that the console can't store in the
// layout of the texture `old`: sides over 1024, a PS2 texture the game
// swizzled given sides that are not powers of two, a PSP palette texture
// whose rows don't fill its 8-row tiles.
void requireSize(const Ps2PspRecord& old, unsigned width, unsigned height, bool ps2)
{
    const char* name = old.name.c_str();
    if (width > largestSide || height > largestSide)
        throw RsString(ps2 ? "the texture %s is %u x %u pixels: the PS2 holds sides of at most 1024"
                           : "the texture %s is %u x %u pixels: the PSP holds sides of at most 1024",
                       128, name, width, height);
    if (width == old.width && height == old.height)
        return;
    // A texture the game swizzled stays swizzled, which needs sides that are
    // powers of two.
    if (ps2 && (old.swizzle & 1) && old.depth != 32 && (!powerOfTwo(width) || !powerOfTwo(height)))
        throw RsString("the texture %s is %u x %u pixels: a swizzled PS2 texture needs sides that are powers of two",
                       128, name, width, height);
    Ps2PspRecord trial = old;
    trial.width = width;
    trial.height = height;
    trial.pitch = pitchFor(width, old.depth, ps2);
    trial.levelCount = 1;
    if (consoleLevelsHeld(ps2PspRaster(trial, ps2)) != 0)
        return;
    char text[400];
    if (!ps2 && old.depth != 32)
        std::snprintf(text, sizeof text,
                      "the texture %s is %u x %u pixels: the PSP stores %u-bit textures in tiles of 8 rows, so it "
                      "takes heights that are multiples of 8 (8, 16, 24, ... 1024), or any height for textures at "
                      "most %u pixels wide",
                      name, width, height, unsigned(old.depth), 16 * 8 / unsigned(old.depth));
    else
        std::snprintf(text, sizeof text, "the texture %s is %u x %u pixels, which the %s can't store at %u bits",
                      name, width, height, ps2 ? "PS2" : "PSP", unsigned(old.depth));
    throw RsString(text);
}

NewTexture layOutTexture(const Ps2PspRecord& old, const RwTextureNativeSection& texture, bool ps2)
{
    const unsigned width = texture.width, height = texture.height;
    requireSize(old, width, height, ps2);
    NewTexture result{old, {}, {}};
    Ps2PspRecord& record = result.record;
    const bool sameSize = width == old.width && height == old.height;
    if (!sameSize) {
        record.width = width;
        record.height = height;
        record.pitch = pitchFor(width, old.depth, ps2);
        // The level count holds while the new size has room for it.
        unsigned levels = 1;
        while (levels < std::max<unsigned>(old.levelCount, 1) && (width >> levels) >= smallestLevelSide &&
               (height >> levels) >= smallestLevelSide)
            ++levels;
        record.levelCount = static_cast<uint8_t>(levels);
        record.swizzle = ps2 ? swizzleBitsFor(width, height, old.depth) : 0;
    }
    ConsoleRaster raster = ps2PspRaster(record, ps2);
    // Levels the layout can't hold end the chain, except the short tail of
    // PS2 chains: a level whose rows are under 8 bytes keeps the rows its
    // nominal bytes hold, as the game's 4-bit chains do.
    const unsigned held = std::max(consoleLevelsHeld(raster), 1u);
    std::vector<unsigned> keptRows;
    for (unsigned i = 0; i < raster.levelCount; ++i) {
        const unsigned rowBytes = record.pitch >> i, levelHeight = record.height >> i;
        if (i < held) {
            keptRows.push_back(levelHeight);
            continue;
        }
        const unsigned rows = ps2 && old.depth == 4 && rowBytes < 8 ? rowBytes * levelHeight / 8 : 0;
        if (rows == 0)
            break;
        keptRows.push_back(rows);
    }
    raster.levelCount = static_cast<unsigned>(keptRows.size());
    if (record.levelCount != 0)
        record.levelCount = static_cast<uint8_t>(raster.levelCount);

    const std::vector<RgbaImage> pictures = levelsOf(texture, raster.levelCount);
    std::vector<std::vector<uint8_t>> levels;
    if (old.depth == 32) {
        for (const RgbaImage& picture : pictures)
            levels.push_back(picture.pixels);
    } else {
        PalettedLevels paletted = quantiseLevels(pictures, old.depth == 4 ? 16 : 256);
        levels = std::move(paletted.indices);
        result.palette = storeConsolePalette(raster, paletted.palette);
    }
    // The levels the layout holds whole, then the short tail: rows 8 bytes
    // apart, only as many as the level's nominal bytes hold, each the
    // level's packed nibbles (the tail is 4-bit: 8-bit rows are 8 bytes
    // from 8 pixels on), never swizzled (it is under 16 pixels wide).
    ConsoleRaster whole = raster;
    whole.levelCount = std::min(held, raster.levelCount);
    std::vector<std::vector<uint8_t>> wholeLevels(levels.begin(), levels.begin() + whole.levelCount);
    result.pixels = storeConsoleLevels(whole, wholeLevels);
    for (unsigned i = whole.levelCount; i < raster.levelCount; ++i) {
        const unsigned levelWidth = pictures[i].width, rowBytes = record.pitch >> i;
        const size_t at = result.pixels.size();
        result.pixels.resize(at + size_t(rowBytes) * (record.height >> i), 0);
        for (unsigned row = 0; row < keptRows[i]; ++row)
            packNibbles(&result.pixels[at + size_t(row) * 8], &levels[i][size_t(row) * levelWidth], levelWidth / 2);
    }
    return result;
}

void describeTexture(uint8_t* to, const Ps2PspRecord& record)
{
    storeLE32(to + ps2PspRecord::width, record.width);
    storeLE32(to + ps2PspRecord::height, record.height);
    storeLE32(to + ps2PspRecord::pitch, record.pitch);
    to[ps2PspRecord::levelCount] = record.levelCount;
    to[ps2PspRecord::swizzle] = record.swizzle;
}

} // namespace

void requirePs2PspSize(const uint8_t* record, const RsTexture& texture, bool ps2)
{
    requireSize(Ps2PspRecord(record), texture.width, texture.height, ps2);
}

void rewritePs2Psp(BufferStream& result, BufferStream& original, const Tcdt& tcdt,
                   const std::vector<const RwTextureNativeSection*>& replacements, bool ps2)
{
    const uint8_t* in = original.bytes();
    const unsigned textures = tcdt.count;
    Mh2FrameWriter frame(false, alignment, {ps2PspRecord::pixels, ps2PspRecord::palette});
    // The replaced textures are filtered, quantised and laid out on their
    // own, on the pool's threads; a failure is the first texture's in order.
    std::vector<unsigned> replaced;
    std::vector<unsigned> newIndex(textures, 0);
    for (unsigned i = 0; i < textures; ++i)
        if (replacements[i]) {
            newIndex[i] = static_cast<unsigned>(replaced.size());
            replaced.push_back(i);
        }
    std::vector<std::optional<NewTexture>> laidOut(replaced.size());
    forEachOnThreads(replaced.size(), 0, [&](size_t n) {
        const unsigned i = replaced[n];
        laidOut[n] = layOutTexture(Ps2PspRecord(in + tcdt.recordOffsets.data[i]), *replacements[i], ps2);
    });
    for (unsigned i = 0; i < textures; ++i) {
        const unsigned at = tcdt.recordOffsets.data[i];
        const Ps2PspRecord old(in + at);
        const unsigned record = frame.addOld(i, Mh2FrameWriter::record, at, ps2PspRecord::size);
        const unsigned levels = std::max<unsigned>(old.levelCount, 1);
        const unsigned pixels = frame.addOld(i, pixelBlock, old.pixels, ps2PspStoredBytes(old, levels, ps2));
        const unsigned entries = old.depth == 4 ? 16 : old.depth == 8 ? 256 : 0;
        const unsigned palette = entries ? frame.addOld(i, paletteBlock, old.palette, entries * 4) : 0;
        if (!replacements[i])
            continue;
        const NewTexture& texture = *laidOut[newIndex[i]];
        frame.rewrite(record, ps2PspRecord::size);
        frame.rewrite(pixels, texture.pixels.size());
        if (entries)
            frame.rewrite(palette, texture.palette.size());
    }
    frame.layOut(original);
    frame.write(result, [&](const Mh2FrameWriter::Piece& piece, uint8_t* to) {
        const NewTexture& texture = *laidOut[newIndex[piece.texture]];
        if (piece.kind == Mh2FrameWriter::record)
            describeTexture(to, texture.record);
        else if (piece.kind == pixelBlock)
            std::memcpy(to, texture.pixels.data(), texture.pixels.size());
        else
            std::memcpy(to, texture.palette.data(), texture.palette.size());
    });
}
