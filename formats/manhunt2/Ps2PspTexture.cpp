// PS2 and PSP textures to 32-bit pixels. Level i is (width >> i) x
// (height >> i) pixels and follows level i - 1 directly; all levels share the
// palette (16 entries of R, G, B, A for 4 bits, 256 for 8). A PS2 level keeps
// (pitch >> i) x (height >> i) bytes, but its rows lie at least 8 bytes
// apart: a level with shorter nominal rows (the 8 x 8 tail of 4-bit chains)
// holds fewer rows than it needs, and the chain ends before it. PSP rows are
// at least 16 bytes, in 16-byte x 8-row tiles for palette levels.
#include "formats/manhunt2/Ps2PspTexture.h"

#include <algorithm>

#include "texture/ConsoleLayout.h"

Ps2PspRecord::Ps2PspRecord(const uint8_t* bytes)
    : name(RsString::fromSpan(reinterpret_cast<const char*>(bytes + ps2PspRecord::name), ps2PspRecord::nameSize)),
      width(loadLE32(bytes + ps2PspRecord::width)), height(loadLE32(bytes + ps2PspRecord::height)),
      depth(loadLE32(bytes + ps2PspRecord::depth)), pitch(loadLE32(bytes + ps2PspRecord::pitch)),
      levelCount(bytes[ps2PspRecord::levelCount]), swizzle(bytes[ps2PspRecord::swizzle]),
      pixels(loadLE32(bytes + ps2PspRecord::pixels)), palette(loadLE32(bytes + ps2PspRecord::palette))
{
}

namespace {

unsigned paletteEntries(uint32_t depth) { return depth == 4 ? 16 : depth == 8 ? 256 : 0; }

} // namespace

void ConsoleSignals::add(const Ps2PspRecord& record, RsInStream& data)
{
    if (record.swizzle != 0)
        swizzled = true;
    const uint64_t naturalRow = (uint64_t(record.width) * record.depth + 7) / 8;
    if (naturalRow < 16 && record.pitch == 16)
        padded16 = true;
    const unsigned entries = paletteEntries(record.depth);
    const unsigned size = data.size();
    if (entries == 0 || record.palette > size || size - record.palette < entries * 4)
        return;
    uint8_t colours[256 * 4];
    data.moveTo(record.palette);
    data.read(colours, entries * 4);
    for (unsigned i = 0; i < entries; ++i) {
        alpha80 += colours[4 * i + 3] == 0x80;
        alphaFF += colours[4 * i + 3] == 0xFF;
    }
}

ConsoleSignals::Verdict ConsoleSignals::verdict() const
{
    const bool saysPs2 = swizzled || alpha80 > alphaFF;
    const bool saysPsp = padded16 || alphaFF > alpha80;
    if (saysPs2 == saysPsp)
        return unknown;
    return saysPs2 ? ps2 : psp;
}

bool ConsoleSignals::disagree() const
{
    return (swizzled || alpha80 > alphaFF) && (padded16 || alphaFF > alpha80);
}

// PS2 level i keeps (pitch >> i) x (height >> i) bytes whatever its rows
// need; PSP rows take whole 16-byte columns (level 0 at least the pitch),
// every row stored.
uint64_t ps2PspStoredBytes(const Ps2PspRecord& record, unsigned levels, bool ps2)
{
    uint64_t total = 0;
    for (unsigned i = 0; i < levels; ++i) {
        const unsigned height = record.height >> i;
        if (ps2) {
            total += uint64_t(record.pitch >> i) * height;
            continue;
        }
        const uint64_t row = (uint64_t(record.width >> i) * record.depth + 7) / 8;
        uint64_t stride = (std::max<uint64_t>(row, pspTileBytes) + pspTileBytes - 1) / pspTileBytes * pspTileBytes;
        if (i == 0)
            stride = std::max<uint64_t>(stride, record.pitch);
        total += stride * height;
    }
    return total;
}

ConsoleRaster ps2PspRaster(const Ps2PspRecord& record, bool ps2)
{
    ConsoleRaster raster;
    raster.depth = record.depth;
    raster.width = record.width;
    raster.height = record.height;
    // A level count of 0 still stores level 0.
    raster.levelCount = std::max<unsigned>(record.levelCount, 1);
    raster.rows = ps2 ? ConsoleRaster::ps2Rows : ConsoleRaster::pspRows;
    raster.pitch = record.pitch;
    // PSP palette rasters lie in tiles; its 32-bit rasters, in plain rows.
    raster.tiled = !ps2 && record.depth != 32;
    raster.swizzleBits = ps2 ? record.swizzle : 0;
    raster.clutOrder = ps2 && record.depth == 8;
    raster.halfScaleAlpha = ps2;
    return raster;
}

uint64_t readPs2PspTexture(Mh2Texture& texture, RsInStream& data, const Ps2PspRecord& record, bool ps2)
{
    texture.name = record.name;
    const char* name = record.name.c_str();
    if (record.depth != 4 && record.depth != 8 && record.depth != 32)
        throw RsString("texture %s has %u bits per pixel, where Manhunt 2 consoles store 4, 8 or 32", 96, name,
                       record.depth);
    if (record.width == 0 || record.height == 0)
        throw RsString("the texture %s has no pixels: its size is %u x %u", 96, name, record.width, record.height);
    if (record.width > 0xFFFF || record.height > 0xFFFF)
        throw RsString("the texture %s is %u x %u pixels: a TXD holds sides of at most 65535", 96, name,
                       record.width, record.height);
    const uint64_t naturalRow = (uint64_t(record.width) * record.depth + 7) / 8;
    if (record.pitch < naturalRow)
        throw RsString("texture %s: its rows of %u bytes are shorter than its %u pixels need", 96, name, record.pitch,
                       record.width);
    // A level count of 0 still stores level 0.
    const unsigned levels = std::max<unsigned>(record.levelCount, 1);
    // Sides of 16 bits halve to nothing within 17 levels.
    if (levels > 16 || (record.width >> (levels - 1)) == 0 || (record.height >> (levels - 1)) == 0)
        throw RsString("texture %s: its %u levels run below one pixel", 64, name, levels);

    // Levels follow each other directly, short ones included.
    const uint64_t stored = ps2PspStoredBytes(record, levels, ps2);
    const unsigned size = data.size();
    if (record.pixels > size || size - record.pixels < stored)
        throw RsString("texture %s: its %u bytes of pixels at %u run past the end of the dictionary", 128, name,
                       stored > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(stored), record.pixels);
    const unsigned entries = paletteEntries(record.depth);
    uint8_t palette[256 * 4];
    if (entries) {
        if (record.palette > size || size - record.palette < entries * 4)
            throw RsString("texture %s: its palette at %u runs past the end of the dictionary", 96, name,
                           record.palette);
        data.moveTo(record.palette);
        data.read(palette, entries * 4);
    }
    BufferStream pixels(static_cast<unsigned>(stored));
    data.moveTo(record.pixels);
    pixels.readContent(data);

    const ConsoleRaster raster = ps2PspRaster(record, ps2);
    texture.width = static_cast<uint16_t>(record.width);
    texture.height = static_cast<uint16_t>(record.height);
    texture.levelStart = 0;
    if (expandConsoleLevels(raster, pixels.bytes(), stored, entries ? palette : nullptr, texture) == 0)
        throw RsString("texture %s: its first level is not stored whole", 64, name);
    return stored + entries * 4;
}
