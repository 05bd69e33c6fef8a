// Builds Stories texture dictionaries (".chk" / ".xtx") from pixels, for the
// tests, benchmarks, fuzz seeds and the sample files, in each of the three
// raster-record layouts. The swizzles and tilings here are written from the
// storage side (which pixel does stored position k hold?), apart from the
// reader's unswizzles and untilings, which ask the opposite question.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

// The raster record every texture of a file uses.
enum class ChkRecord {
    ps2Short, // PS2, 8 bytes: data pointer, flag word (Liberty City Stories)
    ps2Long,  // PS2, 16 bytes: 0, row bytes and format code, data pointer, flag word (Vice City Stories)
    psp,      // PSP, 16 bytes: 0, data pointer, row bytes, log2 sides, depth, levels, game, format code
};

// A colour as a Stories file stores it, red first. PS2 files keep alpha at
// half scale (128 is opaque), PSP files at full scale.
struct ChkColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

struct ChkTexture {
    std::string name;           // a name of 64 bytes or more fills the field without a zero
    unsigned widthBits = 0;     // log2 of the width
    unsigned heightBits = 0;    // log2 of the height
    unsigned depth = 32;        // 32: true colour; 4 or 8: palettised
    unsigned levelCount = 1;    // the level field
    unsigned swizzleMask = 0;   // PS2: bit i set = level i stored swizzled
    std::vector<ChkColour> pixels;             // true colour: every level's rows, level 0 first
    std::vector<std::vector<uint8_t>> levels;  // palettised: each level's indices in rows
    std::vector<ChkColour> palette;            // palettised: 2^depth entries
    // PS2: the flag word in the mirrored ("high-bit") order some modding
    // tools wrote: mask, levels, depth, log2 height, log2 width from bit 0 up.
    bool mirroredWord = false;
    // PSP: levels stored in 16-byte x 8-row tiles (row field non-zero) or in
    // plain rows (row field 0).
    bool tiled = true;
    // Levels actually stored, when fewer than the level field names.
    std::optional<unsigned> levelsStored;
    // For malformed files: the raster data, flag word or PSP row field to
    // write instead.
    std::optional<Bytes> rawData;
    std::optional<uint32_t> rasterInfo;
    std::optional<uint16_t> rowField;

    unsigned width() const { return 1u << widthBits; }
    unsigned height() const { return 1u << heightBits; }
};

struct ChkFile {
    // PS2-8 records with 8 filler bytes before each (a PS2-16 record whose
    // first words hold junk), and byte 33 set: the reader's first view of
    // Vice City Stories files.
    bool rasterRecordFlag = false;
    bool recordsBackwards = false; // records lie in the file in the opposite order of the list
    std::vector<ChkTexture> textures;
    ChkRecord record = ChkRecord::ps2Short;
    bool relocationTable = false; // list every pointer field in a relocation table at the end
    // Header byte 33; unset: 0x86 for PS2-16, 0x01 for PSP, 0 for PS2-8 (1
    // with the raster-record flag).
    std::optional<uint8_t> subType;
    uint8_t pspGame = 0; // PSP record byte 14: 4 in Liberty City Stories, 0 in Vice City Stories
};

// Where the writer put things, for tests that damage a file.
struct ChkLayout {
    std::vector<uint32_t> records;        // texture records, in list order
    std::vector<uint32_t> rasterRecords;  // raster records (for the flagged form, where the fields begin)
    std::vector<uint32_t> rasterData;
    uint32_t relocationTable = 0;         // 0: none
    std::vector<uint32_t> relocations;    // the offsets the table lists
};

Bytes writeChk(const ChkFile& file, ChkLayout* layout = nullptr);

// The PS2 flag word of a texture, in game order or mirrored.
uint32_t chkRasterInfo(const ChkTexture& texture);
// Levels a raster lays out: its level field, at least 1 (PSP: only levels
// with both sides at least 1).
unsigned chkStoredLevels(const ChkTexture& texture, ChkRecord record = ChkRecord::ps2Short);
// Pixels (indices or colours) level `level` holds. PS2: the stored bytes of
// level 0 shifted right twice per level, two indices per byte at depth 4; PSP:
// (width >> level) x (height >> level).
unsigned chkLevelPixelCount(const ChkTexture& texture, unsigned level, ChkRecord record = ChkRecord::ps2Short);
// PS2: whether level `level` lies swizzled: its own mask bit set, and (4- and
// 8-bit) at least 16 x 4 pixels.
bool chkLevelSwizzled(const ChkTexture& texture, unsigned level);
// PSP: whether level `level` lies whole in its pitch x height stored bytes. A
// tiled level under 8 rows and more than 16 bytes wide does not: its tiles
// keep their 8-row stride, so its chain ends before it.
bool chkPspLevelWhole(const ChkTexture& texture, unsigned level);

// Stored order from rows: 32-bit PS2 rasters (any power-of-two sides, 1
// included), the PS2 8-bit block layout (sides of at least 16 x 4), and PSP
// tiles of 16 bytes x 8 rows over rows of `pitch` bytes (a level under 8 rows
// keeps the first pitch x height bytes of its tiles).
std::vector<uint32_t> swizzle32(const std::vector<uint32_t>& rows, unsigned width, unsigned height);
std::vector<uint8_t> swizzle8(const std::vector<uint8_t>& rows, unsigned width, unsigned height);
Bytes pspTile(const Bytes& rows, unsigned pitch, unsigned height);

// What a reader must make of a texture: the 32-bit pixels (blue, green, red,
// alpha at full scale) of all levels back to back, and the byte size of each
// level that holds any.
Bytes chkExpectedPixels(const ChkTexture& texture, ChkRecord record = ChkRecord::ps2Short);
std::vector<uint32_t> chkExpectedLevelSizes(const ChkTexture& texture, ChkRecord record = ChkRecord::ps2Short);

// Textures filled with a deterministic pattern (`seed` varies it). PS2
// patterns keep alpha in 0..128, PSP patterns use 0..255; `opaque` keeps
// every alpha at the opaque value.
ChkTexture trueColourTexture(const std::string& name, unsigned widthBits, unsigned heightBits, bool swizzled,
                             unsigned seed, bool opaque = false, unsigned levelCount = 1,
                             ChkRecord record = ChkRecord::ps2Short);
ChkTexture palettisedTexture(const std::string& name, unsigned widthBits, unsigned heightBits, unsigned depth,
                             unsigned levelCount, unsigned swizzleMask, unsigned seed,
                             ChkRecord record = ChkRecord::ps2Short);

// The dictionaries kept in samples/stories-sample.chk (PS2) and
// samples/stories-psp-sample.chk.
ChkFile chkSample();
ChkFile chkPspSample();

} // namespace korvel_test
