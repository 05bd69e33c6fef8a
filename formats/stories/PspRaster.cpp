// Reading PSP Stories rasters. The record holds the row bytes of level 0 (0
// when the levels lie in plain rows), log2 of the sides, the depth and the
// level count. Level i is (width >> i) x (height >> i) pixels stored in rows
// of at least 16 bytes, tiled in 16-byte x 8-row tiles unless the row field is
// 0; the levels follow each other without gaps, and palettised rasters keep a
// palette of plain R, G, B, A entries behind the last level. Alpha is stored at
// full scale, indices as they are, 4-bit ones with the left pixel in the low
// nibble.
#include "formats/stories/PspRaster.h"

#include <algorithm>
#include <vector>

#include "texture/ConsoleLayout.h"

namespace {

constexpr unsigned maxSideBits = 12;
constexpr unsigned minPitch = 16; // the PSP pads every row to at least 16 bytes

} // namespace

void readPspRaster(StoriesTexture& texture, RsInStream& in, const TextureEntry& entry)
{
    uint8_t record[16];
    in.moveTo(entry.rasterRecord);
    in.read(record, sizeof record);
    const bool tiled = loadLE16(record + 8) != 0;
    const unsigned widthBits = record[10], heightBits = record[11], depth = record[12], levelField = record[13];
    if (widthBits > maxSideBits || heightBits > maxSideBits)
        throwTextureFailure(entry, RsString("is 2^%u x 2^%u pixels: PSP rasters have sides of at most 4096", 96,
                                            widthBits, heightBits));
    if (depth != 4 && depth != 8 && depth != 32)
        throwTextureFailure(entry, RsString("has %u bits per pixel: PSP rasters have 4, 8 or 32", 64, depth));
    // The chain ends at 1 x 1: a 2^w x 2^h raster has at most max(w, h) + 1
    // levels.
    const unsigned mostLevels = std::max(widthBits, heightBits) + 1;
    if (levelField > mostLevels)
        throwTextureFailure(entry, RsString("names %u levels, more than the %u its sides halve through", 96, levelField,
                                            mostLevels));
    texture.width = static_cast<uint16_t>(1u << widthBits);
    texture.height = static_cast<uint16_t>(1u << heightBits);
    texture.dxtVersion = 0;

    // The levels the record names (at least one) while both sides last and
    // the bytes stored before the next thing in the file hold them and the
    // palette behind them; the palette follows the last of these.
    const uint64_t paletteBytes = depth == 32 ? 0 : (static_cast<uint64_t>(1) << depth) * sizeof(RsPixel);
    const uint64_t stored = entry.dataEnd - entry.dataStart;
    uint64_t levelBytes = 0;
    for (unsigned i = 0; i < std::max(levelField, 1u); ++i) {
        const unsigned width = texture.width >> i, height = texture.height >> i;
        if (width == 0 || height == 0)
            break;
        const unsigned pitch = std::max((width * depth + 7) / 8, minPitch);
        const uint64_t bytes = static_cast<uint64_t>(pitch) * height;
        if (levelBytes + bytes + paletteBytes > stored) {
            if (i == 0)
                throwTextureFailure(entry, RsString("needs %llu bytes of raster data at offset %u, but only %u are "
                                                    "stored there",
                                                    128, static_cast<unsigned long long>(bytes + paletteBytes),
                                                    entry.dataStart, static_cast<unsigned>(stored)));
            break;
        }
        levelBytes += bytes;
    }
    in.moveTo(entry.dataStart);
    requireAvailable(in, levelBytes + paletteBytes);
    std::vector<uint8_t> bytes(static_cast<size_t>(levelBytes + paletteBytes));
    in.read(bytes.data(), static_cast<unsigned>(bytes.size()));

    ConsoleRaster raster;
    raster.depth = depth;
    raster.width = texture.width;
    raster.height = texture.height;
    raster.levelCount = levelField;
    raster.rows = ConsoleRaster::pspRows;
    raster.tiled = tiled;
    raster.alphaFlag = depth == 32 ? ConsoleRaster::pixels : ConsoleRaster::paletteUpToHighestSlot;
    // A tiled level under 8 rows and wider than one tile does not fit its
    // pitch x height bytes (its tiles keep their 8-row stride): the chain ends
    // before it.
    if (expandConsoleLevels(raster, bytes.data(), static_cast<size_t>(levelBytes),
                            depth == 32 ? nullptr : bytes.data() + levelBytes, texture) == 0)
        throwTextureFailure(entry, RsString("has a level 0 of %u x %u pixels that its 16-byte x 8-row tiles do not "
                                            "fit in %u bytes",
                                            96, texture.width, texture.height,
                                            std::max((texture.width * depth + 7) / 8, minPitch) * texture.height));
}
