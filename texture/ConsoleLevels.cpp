// Expanding the levels of a PS2 or PSP raster into 32-bit pixels: the level
// chain is planned from the stored sizes first (a level the data cannot hold
// ends it), the output allocated once, and then each level is brought into
// rows (untiled, its row padding dropped, its nibbles split, unswizzled) and
// looked up in the palette.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "texture/ConsoleLayout.h"

namespace {

struct LevelPlan {
    unsigned width, height; // the level's sides (quarters: the halved sides, for unswizzling only)
    size_t pixels;          // output pixels
    size_t offset;          // where its stored bytes begin
    unsigned rowBytes;      // stored bytes of one row, without padding
    unsigned rowSpacing;    // stored bytes from one row to the next
    unsigned rows;          // stored rows (quarters: 1 row of all the level's bytes)
    bool swizzled;
    size_t storedBytes;     // the level's stored bytes, padding included
};

unsigned side(unsigned full, unsigned level) { return level < 32 ? full >> level : 0; }

// The rows of a tiled level that `stored` bytes hold whole: the rows end
// further on the further down they lie.
unsigned tiledRowsStored(size_t stored, unsigned pitch, unsigned rowBytes, unsigned rows)
{
    const size_t tileBytes = pspTileBytes * pspTileRows;
    const size_t tileRowBytes = tileBytes * (pitch / pspTileBytes);
    const unsigned tiles = (rowBytes + pspTileBytes - 1) / pspTileBytes;
    const size_t rowSpan = rowBytes == 0 ? 0 : (tiles - 1) * tileBytes + (rowBytes - (tiles - 1) * pspTileBytes);
    unsigned whole = 0;
    while (whole < rows &&
           (whole / pspTileRows) * tileRowBytes + (whole % pspTileRows) * pspTileBytes + rowSpan <= stored)
        ++whole;
    return whole;
}

bool isPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// The levels that the stored bytes hold, in order, up to the first that they
// do not.
std::vector<LevelPlan> planLevels(const ConsoleRaster& r, size_t storedSize)
{
    std::vector<LevelPlan> plan;
    const unsigned declared = std::min(std::max(r.levelCount, 1u), 32u);
    const uint64_t levelZeroBytes = uint64_t(r.width) * r.height * r.depth / 8;
    const unsigned rowBytesZero = static_cast<unsigned>((uint64_t(r.width) * r.depth + 7) / 8);
    size_t offset = 0;
    for (unsigned i = 0; i < declared; ++i) {
        LevelPlan level{side(r.width, i), side(r.height, i), 0, offset, 0, 0, 0, false, 0};
        uint64_t levelStored;
        if (r.rows == ConsoleRaster::quarters) {
            // The byte counts size the level; its sides only unswizzle it.
            levelStored = levelZeroBytes >> (2 * i);
            level.pixels = static_cast<size_t>(r.depth == 4 ? levelStored * 2 : levelStored * 8 / r.depth);
            level.rowBytes = level.rowSpacing = static_cast<unsigned>(std::min<uint64_t>(levelStored, 0xFFFFFFFFu));
            level.rows = 1;
        } else {
            if (level.width == 0 || level.height == 0)
                break;
            const uint64_t rowBytes = (uint64_t(level.width) * r.depth + 7) / 8;
            uint64_t spacing;
            if (r.rows == ConsoleRaster::ps2Rows) {
                // Rows of (pitch >> i) bytes are stored, but the GS reads
                // them at least 8 bytes apart.
                const uint64_t nominal = (r.pitch != 0 ? r.pitch : rowBytesZero) >> i;
                spacing = std::max<uint64_t>(nominal, 8);
                levelStored = nominal * level.height;
                if (spacing < rowBytes || levelStored / spacing < level.height)
                    break;
            } else {
                spacing = (std::max<uint64_t>(rowBytes, pspTileBytes) + pspTileBytes - 1) / pspTileBytes * pspTileBytes;
                if (i == 0)
                    spacing = std::max<uint64_t>(spacing, r.pitch);
                if (spacing > 0xFFFFFFFFu)
                    break;
                levelStored = r.tiled && r.wholeTileRows ? pspTiledBytes(static_cast<unsigned>(spacing), level.height)
                                                         : spacing * level.height;
            }
            level.pixels = size_t(level.width) * level.height;
            level.rowBytes = static_cast<unsigned>(rowBytes);
            level.rowSpacing = static_cast<unsigned>(spacing);
            level.rows = level.height;
        }
        if (level.pixels == 0 || levelStored > storedSize - offset)
            break;
        if (r.rows == ConsoleRaster::pspRows && r.tiled &&
            tiledRowsStored(static_cast<size_t>(levelStored), level.rowSpacing, level.rowBytes, level.rows) < level.rows)
            break;
        if (i < 32 && (r.swizzleBits >> i) & 1) {
            // The block layouts cover powers of two (Manhunt 2 records give
            // any sides): other levels stay as stored, as do small ones.
            const uint64_t area = uint64_t(level.width) * level.height;
            const bool powersOfTwo = isPowerOfTwo(level.width) && isPowerOfTwo(level.height);
            level.swizzled = powersOfTwo && (r.depth == 32 ? area != 0 && area <= level.pixels
                                                           : level.width >= unswizzle8MinWidth &&
                                                                 level.height >= unswizzle8MinHeight &&
                                                                 area <= level.pixels);
        }
        level.storedBytes = static_cast<size_t>(levelStored);
        plan.push_back(level);
        offset += static_cast<size_t>(levelStored);
    }
    return plan;
}

// The level's stored bytes in rows of rowBytes, padding dropped: in place
// when they lie so already, else gathered into `scratch`.
const uint8_t* levelRows(const ConsoleRaster& r, const LevelPlan& level, const uint8_t* stored, size_t storedSize,
                         std::vector<uint8_t>& scratch)
{
    const uint8_t* at = stored + level.offset;
    if (level.rowSpacing == level.rowBytes && !(r.rows == ConsoleRaster::pspRows && r.tiled))
        return at;
    scratch.resize(size_t(level.rows) * level.rowBytes);
    if (r.rows == ConsoleRaster::pspRows && r.tiled) {
        untilePsp(scratch.data(), at, storedSize - level.offset, level.rowSpacing, level.rowBytes, level.rows);
    } else {
        for (unsigned y = 0; y < level.rows; ++y)
            std::memcpy(scratch.data() + size_t(y) * level.rowBytes, at + size_t(y) * level.rowSpacing, level.rowBytes);
    }
    return scratch.data();
}

// One palette index a byte, in rows, from the level's stored bytes.
const uint8_t* levelIndices(const ConsoleRaster& r, const LevelPlan& level, const uint8_t* bytes,
                            std::vector<uint8_t>& elements, std::vector<uint8_t>& rows)
{
    const uint8_t* indices = bytes;
    if (r.depth == 4) {
        // Two a byte, the low nibble first; a row of an odd width leaves its
        // last high nibble out.
        const size_t stored = size_t(level.rows) * level.rowBytes;
        elements.resize(stored * 2);
        splitNibbles(elements.data(), bytes, stored);
        if (r.rows != ConsoleRaster::quarters && level.width != 2 * level.rowBytes) {
            for (unsigned y = 1; y < level.rows; ++y)
                std::memmove(elements.data() + size_t(y) * level.width, elements.data() + size_t(y) * 2 * level.rowBytes,
                             level.width);
        }
        indices = elements.data();
    }
    if (level.swizzled) {
        // Indices past width x height (quarters whose bytes outlast the
        // sides) stay as stored.
        rows.resize(level.pixels);
        const size_t area = size_t(level.width) * level.height;
        std::memcpy(rows.data() + area, indices + area, level.pixels - area);
        unswizzle8(rows.data(), indices, level.width, level.height);
        indices = rows.data();
    }
    return indices;
}

} // namespace

unsigned expandConsoleLevels(const ConsoleRaster& r, const uint8_t* stored, size_t storedSize, const uint8_t* palette,
                             RasterTexture& texture)
{
    if (r.depth != 4 && r.depth != 8 && r.depth != 32)
        throw RsString("unable to read a raster of %u bits per pixel: 4, 8 and 32 are read", 80, r.depth);
    if (r.depth != 32 && !palette)
        throw RsString("a raster of %u bits per pixel has no palette", 64, r.depth);

    const std::vector<LevelPlan> plan = planLevels(r, storedSize);
    uint64_t total = 0;
    for (const LevelPlan& level : plan)
        total += uint64_t(level.pixels) * sizeof(RsPixel);
    if (total > containerByteLimit)
        throwAllocationFailure(static_cast<unsigned>(std::min<uint64_t>(total, 0xFFFFFFFFu)));
    texture.dxtVersion = 0;
    texture.sourceDepth = static_cast<uint8_t>(r.depth == 32 ? 0 : r.depth);
    texture.raster.resize(static_cast<unsigned>(total));
    texture.mipSizes.resize(static_cast<unsigned>(plan.size()));
    RsPixel* out = reinterpret_cast<RsPixel*>(texture.raster.bytes());

    // The palette in output order: blue first, alpha widened, and (CLUT)
    // entry i taken from slot i with bits 3 and 4 exchanged, so that indices
    // are looked up as they stand.
    const unsigned entries = r.depth == 32 ? 0 : 1u << r.depth;
    RsPixel slots[256], colours[256];
    uint8_t slotOf[256];
    if (entries != 0) {
        std::memcpy(slots, palette, entries * sizeof(RsPixel));
        unsigned char* bytes = reinterpret_cast<unsigned char*>(slots);
        if (r.halfScaleAlpha)
            exchangeRedAndBlueWideningAlpha(bytes, entries);
        else
            exchangeRedAndBlue(bytes, entries);
        const bool clut = r.clutOrder && entries == 256;
        for (unsigned i = 0; i < entries; ++i) {
            slotOf[i] = static_cast<uint8_t>(clut ? (i & 0xE7) | ((i & 0x08) << 1) | ((i & 0x10) >> 1) : i);
            colours[i] = slots[slotOf[i]];
        }
    }

    std::vector<uint8_t> gathered, elements, rows;
    unsigned highestSlot = 0;
    size_t written = 0;
    for (size_t n = 0; n < plan.size(); ++n) {
        const LevelPlan& level = plan[n];
        const uint8_t* bytes = levelRows(r, level, stored, storedSize, gathered);
        RsPixel* pixels = out + written;
        if (r.depth == 32) {
            const RsPixel* source = reinterpret_cast<const RsPixel*>(bytes);
            if (level.swizzled) {
                // Gathered into rows straight from the stored bytes; pixels
                // past width x height (quarters) stay as stored.
                const size_t area = size_t(level.width) * level.height;
                unswizzle32(pixels, source, level.width, level.height);
                std::memcpy(pixels + area, source + area, (level.pixels - area) * sizeof(RsPixel));
            } else {
                std::memcpy(pixels, source, level.pixels * sizeof(RsPixel));
            }
            unsigned char* raw = reinterpret_cast<unsigned char*>(pixels);
            if (r.halfScaleAlpha)
                exchangeRedAndBlueWideningAlpha(raw, level.pixels);
            else
                exchangeRedAndBlue(raw, level.pixels);
        } else {
            const uint8_t* indices = levelIndices(r, level, bytes, elements, rows);
            for (size_t i = 0; i < level.pixels; ++i)
                pixels[i] = colours[indices[i]];
            if (r.alphaFlag == ConsoleRaster::paletteUpToHighestSlot) {
                // The slot of an index is the index itself or, in CLUT order,
                // the index with bits 3 and 4 exchanged: bit operations the
                // compiler runs over whole vectors, where a table would not.
                uint8_t top = static_cast<uint8_t>(highestSlot);
                if (r.clutOrder && entries == 256) {
                    for (size_t i = 0; i < level.pixels; ++i) {
                        const uint8_t v = indices[i];
                        const uint8_t slot = static_cast<uint8_t>((v & 0xE7) | ((v & 0x08) << 1) | ((v & 0x10) >> 1));
                        top = std::max(top, slot);
                    }
                } else {
                    for (size_t i = 0; i < level.pixels; ++i)
                        top = std::max(top, indices[i]);
                }
                highestSlot = top;
            }
        }
        texture.mipSizes.data[n] = static_cast<unsigned>(level.pixels * sizeof(RsPixel));
        written += level.pixels;
    }

    bool translucent = false;
    if (r.alphaFlag == ConsoleRaster::paletteUpToHighestSlot && entries != 0) {
        for (unsigned s = 0; s <= highestSlot && s < entries; ++s)
            translucent = translucent || slots[s].alpha != 255;
    } else {
        for (size_t i = 0; i < written; ++i)
            translucent = translucent || out[i].alpha != 255;
    }
    texture.hasAlpha = translucent ? 1 : 0;
    texture.raster.moveTo(0);
    return static_cast<unsigned>(plan.size());
}

unsigned consoleLevelsHeld(const ConsoleRaster& r)
{
    const std::vector<LevelPlan> plan = planLevels(r, std::numeric_limits<size_t>::max());
    unsigned held = 0;
    while (held < plan.size() && plan[held].width != 0 && plan[held].height != 0 &&
           plan[held].pixels == size_t(plan[held].width) * plan[held].height)
        ++held;
    return held;
}

std::vector<uint8_t> storeConsoleLevels(const ConsoleRaster& r, const std::vector<std::vector<uint8_t>>& levels)
{
    if (r.depth != 4 && r.depth != 8 && r.depth != 32)
        throw RsString("unable to write a raster of %u bits per pixel: 4, 8 and 32 are written", 80, r.depth);
    if (levels.empty() || std::max(r.levelCount, 1u) != levels.size())
        throw RsString("a raster declaring %u levels is given %u", 64, r.levelCount,
                       static_cast<unsigned>(levels.size()));
    // The chain a reader plans from unbounded data: what each level must hold
    // and where it lies.
    const std::vector<LevelPlan> plan = planLevels(r, std::numeric_limits<size_t>::max());
    if (plan.size() < levels.size())
        throw RsString("a raster of %u x %u pixels holds only %u levels at its depth", 96, r.width, r.height,
                       static_cast<unsigned>(plan.size()));
    const unsigned elementBytes = r.depth == 32 ? 4 : 1;
    uint64_t total = 0;
    for (size_t n = 0; n < levels.size(); ++n) {
        if (levels[n].size() != uint64_t(plan[n].pixels) * elementBytes)
            throw RsString("level %u of a raster holds %u bytes where its sides need %u", 96, static_cast<unsigned>(n),
                           static_cast<unsigned>(levels[n].size()),
                           static_cast<unsigned>(uint64_t(plan[n].pixels) * elementBytes));
        total += plan[n].storedBytes;
    }
    if (total > containerByteLimit)
        throwAllocationFailure(static_cast<unsigned>(std::min<uint64_t>(total, 0xFFFFFFFFu)));

    std::vector<uint8_t> out(static_cast<size_t>(total), 0);
    std::vector<uint8_t> ordered, rowsOut;
    for (size_t n = 0; n < levels.size(); ++n) {
        const LevelPlan& level = plan[n];
        const std::vector<uint8_t>& in = levels[n];
        // The level's rows of rowBytes, as levelRows gives them back.
        rowsOut.assign(size_t(level.rows) * level.rowBytes, 0);
        if (r.depth == 32) {
            ordered.assign(in.begin(), in.end());
            if (r.halfScaleAlpha)
                for (size_t i = 3; i < ordered.size(); i += 4)
                    ordered[i] = narrowHalfScaleAlpha(ordered[i]);
            if (level.swizzled) {
                // Pixels past width x height (quarters) stay where they are.
                std::memcpy(rowsOut.data(), ordered.data(), ordered.size());
                swizzle32(reinterpret_cast<RsPixel*>(rowsOut.data()), reinterpret_cast<const RsPixel*>(ordered.data()),
                          level.width, level.height);
            } else {
                std::memcpy(rowsOut.data(), ordered.data(), ordered.size());
            }
        } else {
            const uint8_t* indices = in.data();
            if (level.swizzled) {
                const size_t area = size_t(level.width) * level.height;
                ordered.assign(in.begin(), in.end());
                swizzle8(ordered.data(), in.data(), level.width, level.height);
                std::memcpy(ordered.data() + area, in.data() + area, in.size() - area);
                indices = ordered.data();
            }
            if (r.depth == 8) {
                std::memcpy(rowsOut.data(), indices, in.size());
            } else if (r.rows == ConsoleRaster::quarters || level.width == 2 * level.rowBytes) {
                packNibbles(rowsOut.data(), indices, in.size() / 2);
            } else {
                // An odd row leaves its last high nibble zero.
                std::vector<uint8_t> row(2 * size_t(level.rowBytes), 0);
                for (unsigned y = 0; y < level.rows; ++y) {
                    std::memcpy(row.data(), indices + size_t(y) * level.width, level.width);
                    packNibbles(rowsOut.data() + size_t(y) * level.rowBytes, row.data(), level.rowBytes);
                }
            }
        }
        uint8_t* at = out.data() + level.offset;
        if (r.rows == ConsoleRaster::pspRows && r.tiled) {
            // Tiles of the last tile row that lie past the level's stored
            // bytes hold nothing of it (a level under 8 rows one tile wide).
            std::vector<uint8_t> tiles(static_cast<size_t>(pspTiledBytes(level.rowSpacing, level.rows)));
            tilePsp(tiles.data(), rowsOut.data(), level.rowSpacing, level.rowBytes, level.rows);
            std::memcpy(at, tiles.data(), std::min(tiles.size(), level.storedBytes));
        } else if (level.rowSpacing == level.rowBytes) {
            std::memcpy(at, rowsOut.data(), rowsOut.size());
        } else {
            for (unsigned y = 0; y < level.rows; ++y)
                std::memcpy(at + size_t(y) * level.rowSpacing, rowsOut.data() + size_t(y) * level.rowBytes,
                            level.rowBytes);
        }
    }
    return out;
}

std::vector<uint8_t> storeConsolePalette(const ConsoleRaster& r, const std::vector<uint8_t>& palette)
{
    if (r.depth == 32)
        return {};
    const unsigned entries = 1u << r.depth;
    if (palette.size() % 4 != 0 || palette.size() / 4 > entries)
        throw RsString("a palette of %u bytes does not fit %u entries", 64, static_cast<unsigned>(palette.size()),
                       entries);
    const bool clut = r.clutOrder && entries == 256;
    std::vector<uint8_t> stored(size_t(entries) * 4);
    for (unsigned i = 0; i < entries; ++i) {
        uint8_t* slot = stored.data() + 4 * size_t(clut ? clutSlot(i) : i);
        if (4 * size_t(i) < palette.size()) {
            std::memcpy(slot, palette.data() + 4 * size_t(i), 4);
        } else {
            slot[0] = slot[1] = slot[2] = 0;
            slot[3] = 255;
        }
        if (r.halfScaleAlpha)
            slot[3] = narrowHalfScaleAlpha(slot[3]);
    }
    return stored;
}

namespace {

// A1B5G5R5 as the PS2 GS keeps 16-bit texels (PSMCT16S), alpha bit 15.
inline RsPixel ps2Colour16(unsigned v)
{
    auto five = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
    return RsPixel{five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31), static_cast<uint8_t>(v & 0x8000 ? 255 : 0)};
}

inline RsPixel ps2Colour32(const uint8_t* p)
{
    return RsPixel{p[2], p[1], p[0], widenHalfScaleAlpha(p[3])};
}

} // namespace

void expandPs2Clut(RsPixel* colours, const uint8_t* clut, unsigned entries, unsigned entryBytes, bool opaque)
{
    for (unsigned i = 0; i < entries; ++i) {
        const uint8_t* slot = clut + size_t(entries == 256 ? clutSlot(i) : i) * entryBytes;
        colours[i] = entryBytes == 2 ? ps2Colour16(loadLE16(slot)) : ps2Colour32(slot);
        if (opaque)
            colours[i].alpha = 255;
    }
}

bool expandPs2Level(RsPixel* out, const Ps2Transfer& t, unsigned depth, bool swizzled, const uint8_t* stored,
                    const RsPixel* colours, bool opaque)
{
    const size_t pitch = t.bufferWidth;
    if (depth == 4 || depth == 8) {
        // One index a byte over the whole rectangle, in rows.
        const size_t count = pitch * t.bufferHeight;
        std::vector<uint8_t> indices(count), elements;
        if (depth == 4) {
            if (swizzled) {
                unswizzle4(indices.data(), stored, t.bufferWidth, t.bufferHeight);
            } else {
                splitNibbles(indices.data(), stored, count / 2);
                if (count % 2 != 0)
                    indices[count - 1] = stored[count / 2] & 0x0F;
            }
        } else if (swizzled) {
            unswizzle8(indices.data(), stored, t.bufferWidth, t.bufferHeight);
        } else {
            std::memcpy(indices.data(), stored, count);
        }
        for (unsigned y = 0; y < t.height; ++y) {
            const uint8_t* row = indices.data() + y * pitch;
            RsPixel* to = out + size_t(y) * t.width;
            for (unsigned x = 0; x < t.width; ++x)
                to[x] = colours[row[x]];
        }
    } else {
        const unsigned bytes = depth / 8;
        for (unsigned y = 0; y < t.height; ++y) {
            const uint8_t* row = stored + y * pitch * bytes;
            RsPixel* to = out + size_t(y) * t.width;
            if (depth == 32) {
                std::memcpy(to, row, size_t(t.width) * 4);
                exchangeRedAndBlueWideningAlpha(reinterpret_cast<unsigned char*>(to), t.width);
            } else if (depth == 24) {
                for (unsigned x = 0; x < t.width; ++x)
                    to[x] = RsPixel{row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
            } else {
                for (unsigned x = 0; x < t.width; ++x)
                    to[x] = ps2Colour16(loadLE16(row + 2 * size_t(x)));
            }
        }
    }
    const size_t n = size_t(t.width) * t.height;
    if (opaque) {
        for (size_t i = 0; i < n; ++i)
            out[i].alpha = 255;
        return false;
    }
    return anyTranslucent(out, n);
}

bool anyTranslucent(const RsPixel* pixels, size_t count)
{
    // The lowest alpha, without a branch per pixel.
    uint8_t lowest = 255;
    for (size_t i = 0; i < count; ++i)
        lowest = std::min(lowest, pixels[i].alpha);
    return lowest != 255;
}

bool expandPaletteIndices(RsPixel* out, const uint8_t* indices, size_t count, const RsPixel* colours, unsigned entries,
                          bool& translucent)
{
    // The highest index and the lowest alpha are gathered on the way, so the
    // loop stays free of branches.
    unsigned highest = 0;
    uint8_t lowest = 255;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t index = indices[i];
        highest = std::max<unsigned>(highest, index);
        out[i] = colours[index];
        lowest = std::min(lowest, out[i].alpha);
    }
    if (lowest != 255)
        translucent = true;
    return count == 0 || highest < entries;
}
