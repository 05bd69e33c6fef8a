// The memory orders of the PS2 and PSP consoles, in which the Stories games
// (and Manhunt 2's console versions) keep their rasters: the 8-bit block
// layout of index levels, the interleaved order of 32-bit rasters, and the
// palettised levels expanded through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "texture/RasterTexture.h"

// Writes `width` x `height` one-byte pixels in rows into `dst`, taken from the
// swizzled level at `src`; returns the pixel count. The layout is made of
// 16-column blocks in bands of 16 rows, so the level must be at least 16
// pixels wide and 4 high (powers of two); smaller levels would be addressed
// outside themselves, and callers leave them as stored.
unsigned unswizzle8(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height);

// The smallest level that the block layout covers.
constexpr unsigned unswizzle8MinWidth = 16;
constexpr unsigned unswizzle8MinHeight = 4;

// The same pattern on the 4-bit levels of the PS2: their elements are
// nibbles, element 2k the low nibble of byte k. `src` holds width x height / 2
// bytes; writes width x height indices, one a byte, in rows into `dst`;
// returns the pixel count. The sizes are those of unswizzle8.
unsigned unswizzle4(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height);

// The way back: `width` x `height` one-byte pixels in rows at `src` into the
// block layout at `dst` (the same count of bytes). Sides as for unswizzle8.
void swizzle8(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height);
// 4-bit indices, one a byte in rows at `src`, into the block layout on
// nibbles: `dst` receives width x height / 2 bytes.
void swizzle4(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height);

// Two 4-bit indices a stored byte, the left (even) one in the low nibble: the
// inverse of splitNibbles, from 2n indices at `indices` into n bytes at `out`.
// Only the low four bits of each index are kept.
void packNibbles(unsigned char* out, const unsigned char* indices, size_t n);

// PS2 CLUTs of 256 entries keep the colour of index i in slot i with bits 3
// and 4 exchanged. The exchange is its own inverse: it gives the index of a
// slot as well.
constexpr unsigned clutSlot(unsigned index)
{
    return (index & 0xE7u) | ((index & 0x08u) << 1) | ((index & 0x10u) >> 1);
}

// The PSP keeps 4-, 8- and 32-bit levels in tiles of 16 bytes by 8 rows (128
// bytes, rows in order), tiles left to right, then top to bottom; rows are
// `pitch` bytes, a multiple of 16. Tiling works on bytes: a tile is 32 pixels
// wide at 4 bits, 16 at 8 bits and 4 at 32 bits.
constexpr unsigned pspTileBytes = 16;
constexpr unsigned pspTileRows = 8;

// The bytes a tiled level of `rows` rows takes with its last tile row whole.
inline uint64_t pspTiledBytes(unsigned pitch, unsigned rows)
{
    return (uint64_t(rows) + pspTileRows - 1) / pspTileRows * pspTileRows * pitch;
}

// Copies up to `rows` rows of `rowBytes` bytes (the padding of each row
// dropped) in row order into `dst` from the tiled level at `src`, of which
// `stored` bytes exist. Never reads at or past `stored`: stops before the
// first row any of whose bytes lie there, and returns the rows copied.
// Throws RsString when `pitch` is not a multiple of 16 or is below `rowBytes`.
unsigned untilePsp(uint8_t* dst, const uint8_t* src, size_t stored, unsigned pitch, unsigned rowBytes,
                   unsigned rows);

// The way back: `rows` rows of `rowBytes` bytes at `src` into tiles at `dst`
// over rows of `pitch` bytes (a multiple of 16, at least `rowBytes`). `dst`
// holds pspTiledBytes(pitch, rows) bytes; the padding of rows and of the last
// tile row is zero. Throws RsString for a pitch untilePsp refuses.
void tilePsp(uint8_t* dst, const uint8_t* src, unsigned pitch, unsigned rowBytes, unsigned rows);

// The interleaved-to-row masks of unswizzle32, exposed for tests and writers.
void swizzleMasks(uint16_t width, uint16_t height, uint32_t& xMask, uint32_t& yMask);

// Reorders the pixels of `raster` from the interleaved storage order of
// swizzled 32-bit rasters into rows. Width and height must be powers of two;
// pixels past width x height stay as they are.
void unswizzle32(PixelRaster& raster, uint16_t width, uint16_t height);
// The same order from `source` (width x height pixels, powers of two, both
// checked by the caller) into rows at `rows`, which must not overlap it.
void unswizzle32(RsPixel* rows, const RsPixel* source, unsigned width, unsigned height);

// The way back: rows of `width` x `height` pixels (powers of two) at `rows`
// into the interleaved order at `stored`, which must not overlap them.
void swizzle32(RsPixel* stored, const RsPixel* rows, unsigned width, unsigned height);

// PS2 texture natives (RenderWare TXDs) send every level to the GS as one
// image transfer into a rectangle of GS memory: the level at its top left,
// rows `bufferWidth` pixels apart, the rectangle never smaller than the
// sides the GS transfers in the level's storage mode. A swizzled 8- or 4-bit
// level is sent as 32- or 16-bit pixels, two columns and two rows to one,
// and lies in the unswizzle8 block layout over the whole rectangle.
struct Ps2Transfer {
    unsigned width = 0, height = 0;             // the level
    unsigned bufferWidth = 0, bufferHeight = 0; // the rectangle
    unsigned transferWidth = 0, transferHeight = 0; // as the GS TRXREG register gives them
    uint64_t bytes = 0;                         // texel bytes as stored, whole 16-byte quadwords
};

// Level `level` of a `width` x `height` raster of `depth` bits a pixel (4 or
// 8: indices; 16, 24, 32: colours), swizzled or not (4 and 8 bits only).
// Levels halve each side down to 1. The buffer is at least 16 x 4 pixels for
// swizzled 8-bit levels, 32 x 4 for swizzled 4-bit ones, and otherwise 8 x 1
// (4, 8, 24 bits), 4 x 1 (16) or 2 x 1 (32).
Ps2Transfer ps2Transfer(unsigned width, unsigned height, unsigned level, unsigned depth, bool swizzled);

// Whether the block layout covers the transfer's rectangle (whole blocks of
// 16 columns and 4 rows); other swizzled levels cannot be read.
inline bool ps2SwizzleCovers(const Ps2Transfer& t)
{
    return t.bufferWidth % unswizzle8MinWidth == 0 && t.bufferHeight % unswizzle8MinHeight == 0;
}

// The colours of a PS2 CLUT in index order, blue first, alpha at full scale:
// `entries` (16 or 256) entries of 4 bytes (red, green, blue, alpha on the
// half scale) or 2 (A1B5G5R5: red in bits 0-4, green 5-9, blue 10-14, alpha
// bit 15). A 256-entry CLUT lies in CSM1 order (clutSlot). `opaque` sets
// every alpha to 255 (C888 palettes, whose alpha bytes mean nothing).
void expandPs2Clut(RsPixel* colours, const uint8_t* clut, unsigned entries, unsigned entryBytes, bool opaque);

// The level of transfer `t` stored at `stored` (t.bytes bytes) as
// t.width x t.height pixels, blue first, at `out`: 4- and 8-bit indices (4-bit
// ones two a byte, the low nibble first) looked up in `colours`
// (expandPs2Clut), unswizzled first when `swizzled` (ps2SwizzleCovers must
// hold); 16-bit A1B5G5R5, 24-bit red, green, blue, and 32-bit red, green,
// blue, alpha on the half scale, widened. `opaque` sets every alpha to 255.
// Returns whether a pixel is translucent (alpha below 255).
bool expandPs2Level(RsPixel* out, const Ps2Transfer& t, unsigned depth, bool swizzled, const uint8_t* stored,
                    const RsPixel* colours, bool opaque);

// Xbox textures other than DXT keep their texels in Morton order: the bits
// of x and y interleaved from bit 0 (x0, y0, x1, y1, ...), a coordinate
// dropping out once its log2(side) bits are dealt. Sides are powers of two.
void mortonMasks(unsigned width, unsigned height, uint32_t& xMask, uint32_t& yMask);
// Rows of `width` x `height` elements of `elementBytes` (1, 2 or 4) bytes at
// `rows`, `rowPitch` bytes apart (the bytes between rows left as they are),
// from the Morton order at `stored`; the two must not overlap.
void unswizzleMorton(uint8_t* rows, const uint8_t* stored, unsigned width, unsigned height, unsigned elementBytes,
                     size_t rowPitch);
// The way back: rows of width x elementBytes bytes, back to back, into
// Morton order.
void swizzleMorton(uint8_t* stored, const uint8_t* rows, unsigned width, unsigned height, unsigned elementBytes);

// The bytes an Xbox level of pixels or indices takes: levels lie back to
// back without row padding, width x height x bits / 8, rounded up to a byte.
// (DXT levels take whole 4 x 4 blocks, as levelBytes gives them.)
uint64_t xboxLevelBytes(unsigned width, unsigned height, unsigned bitsPerPixel);

// Whether any of `count` pixels has alpha below 255.
bool anyTranslucent(const RsPixel* pixels, size_t count);

// `count` palette indices at `indices` as their colours at `out`, from the
// 256 entries at `colours` of which `entries` are the palette's; false (with
// `out` partly written) when an index reaches `entries` or beyond. Sets
// `translucent` when a colour looked up has alpha below 255 (and leaves it
// as it is otherwise).
bool expandPaletteIndices(RsPixel* out, const uint8_t* indices, size_t count, const RsPixel* colours,
                          unsigned entries, bool& translucent);

struct RasterSize {
    uint16_t width;
    uint16_t height;
};

// A palettised raster as it comes from the file: the index bytes of every mip
// level, the palette behind them, and the byte size each level takes once
// expanded to 32-bit pixels.
struct PalettedRaster {
    // Reads the indices of all levels, then the 2^depth palette entries, from
    // the raster data at the stream's position; unswizzles the levels that
    // `swizzleMask` marks (bit i for level i, up to the first clear bit).
    PalettedRaster(RsInStream& in, RasterSize size, unsigned depth, unsigned mipCount, unsigned swizzleMask);

    IndexRaster indices;             // one index per byte, all levels back to back
    PixelRaster palette;             // RsPixel order, alpha at full scale
    DataArray<unsigned int> mipSizes; // bytes of each level as 32-bit pixels
};

// One raster as a PS2 or PSP keeps it: 4- or 8-bit indices into a palette, or
// 32-bit pixels (red, green, blue, alpha), for every mip level.
struct ConsoleRaster {
    unsigned depth = 8;             // 4, 8 or 32 bits per stored pixel
    unsigned width = 0, height = 0; // level 0; level i is (width >> i) x (height >> i)
    unsigned levelCount = 1;        // levels the record declares; 0 counts as 1

    // How the levels lie, one after another without gaps.
    enum Rows {
        // Stories PS2: level i holds level 0's bytes >> 2i, rows unpadded;
        // the byte counts, not the halved sides, size the small levels.
        quarters,
        // Manhunt 2 PS2: rows of (pitch >> i) bytes, at least 8 bytes apart
        // as the GS reads them; a level stores (pitch >> i) x (height >> i)
        // bytes, so a level with rows under 8 bytes holds fewer rows than
        // its height (the short 4-bit tail) and ends the chain.
        ps2Rows,
        // PSP: rows of max(row bytes, 16) bytes (level 0 at least `pitch`),
        // a level stores its rows x that many bytes; tiled when `tiled`.
        pspRows,
    };
    Rows rows = quarters;
    unsigned pitch = 0;          // stored bytes per row of level 0 (ps2Rows, pspRows); 0: its row bytes
    bool tiled = false;          // pspRows: levels in 16-byte x 8-row tiles; else plain rows
    bool wholeTileRows = false;  // pspRows, tiled: a level takes whole 8-row tile rows
    unsigned swizzleBits = 0;    // PS2: bit i set, level i is stored swizzled (each bit on its own)
    bool clutOrder = false;      // a 256-entry palette in CLUT order (index bits 3 and 4 exchanged)
    bool halfScaleAlpha = false; // alpha 0..128 (PS2), widened; else 0..255 as stored

    // How hasAlpha is decided: by the output pixels, or (Stories) by the
    // stored palette slots from 0 up to the highest slot any pixel reads.
    enum AlphaFlag { pixels, paletteUpToHighestSlot };
    AlphaFlag alphaFlag = pixels;
};

// Expands the levels of `raster` stored at `stored` (`storedSize` bytes from
// level 0 on; nothing past them is read) through `palette` (2^depth entries of
// red, green, blue, alpha; null for 32-bit rasters) into `texture`: its raster
// becomes the kept levels as 32-bit pixels (blue, green, red, alpha) back to
// back, mipSizes their byte sizes, dxtVersion 0, sourceDepth the raster's
// palette depth (0 for 32-bit) and hasAlpha as `alphaFlag` says. Swizzled 4- and 8-bit levels use the unswizzle8 pattern (levels under
// 16 x 4 stay as stored), 32-bit ones unswizzle32. A level that the stored
// bytes cannot hold ends the chain: it is never invented. Returns the levels
// kept. Name, width and height of the texture are the caller's.
unsigned expandConsoleLevels(const ConsoleRaster& raster, const uint8_t* stored, size_t storedSize,
                             const uint8_t* palette, RasterTexture& texture);

// The levels of `raster.levelCount` (at least 1) that it can store as
// pictures: each level's sides both 1 or more, and its bytes whole in the
// layout (a 4-bit quarter of half a byte, or a tiled level under 8 rows and
// more than one tile wide, is not). Writers cap a chain with it.
unsigned consoleLevelsHeld(const ConsoleRaster& raster);

// The way back from expandConsoleLevels: lays out `levels` as `raster`
// describes them and returns the stored bytes of every level, level 0 first,
// without the palette. A 4- or 8-bit level is one index a byte, in rows; a
// 32-bit level is red, green, blue, alpha a pixel (alpha at full scale,
// narrowed when `raster.halfScaleAlpha`), in rows. Level i must hold the
// pixels expandConsoleLevels gives level i; the level count is that of
// `levels`, and `raster.levelCount` must equal it. Row padding, the tail of
// a tile row and the spare nibble of an odd 4-bit row are zero. Throws
// RsString when the raster cannot hold the levels as given.
std::vector<uint8_t> storeConsoleLevels(const ConsoleRaster& raster, const std::vector<std::vector<uint8_t>>& levels);

// The palette as `raster` stores it after its levels, from `palette` (red,
// green, blue, alpha at full scale, 4 bytes an entry, at most 2^depth
// entries): entries in slot order (CLUT for 256 entries when
// `raster.clutOrder`), alpha narrowed when `raster.halfScaleAlpha`, unused
// entries opaque black. Empty for 32-bit rasters.
std::vector<uint8_t> storeConsolePalette(const ConsoleRaster& raster, const std::vector<uint8_t>& palette);
