// Builds Stories texture dictionaries (".chk") from pixels, for the tests,
// benchmarks, fuzz seeds and the sample files. The swizzles here are written
// from the storage side (which pixel does stored position k hold?), apart
// from the reader's unswizzles, which ask the opposite question.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

// A colour as a Stories file stores it: red first, alpha at half scale
// (128 is opaque).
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
    unsigned levelCount = 1;    // the level field (palettised rasters)
    unsigned swizzleMask = 0;   // bit i: level i swizzled; true colour: any bit
    std::vector<ChkColour> pixels;             // true colour: rows, top to bottom
    std::vector<std::vector<uint8_t>> levels;  // palettised: each level's indices in rows
    std::vector<ChkColour> palette;            // palettised: 2^depth entries
    // For malformed files: the raster data and info word to write instead.
    std::optional<Bytes> rawData;
    std::optional<uint32_t> rasterInfo;

    unsigned width() const { return 1u << widthBits; }
    unsigned height() const { return 1u << heightBits; }
};

struct ChkFile {
    bool rasterRecordFlag = false; // raster records lie 8 bytes after the offset a texture names
    bool recordsBackwards = false; // records lie in the file in the opposite order of the list
    std::vector<ChkTexture> textures;
};

// Where the writer put things, for tests that damage a file.
struct ChkLayout {
    std::vector<uint32_t> records;       // texture records, in list order
    std::vector<uint32_t> rasterRecords; // raster records as the reader reaches them
    std::vector<uint32_t> rasterData;
};

Bytes writeChk(const ChkFile& file, ChkLayout* layout = nullptr);

// The rasterInfo word of a texture.
uint32_t chkRasterInfo(const ChkTexture& texture);
// Levels a palettised raster lays out: its level field, at least 1.
unsigned chkStoredLevels(const ChkTexture& texture);
// Indices level `level` holds as the data lie: the level's stored bytes are
// width x height x depth / 8 shifted right twice per level, two indices per
// byte at depth 4.
unsigned chkLevelIndexCount(const ChkTexture& texture, unsigned level);
// Whether level `level` lies swizzled: its bit and every lower one set, and
// at least 16 x 4 pixels.
bool chkLevelSwizzled(const ChkTexture& texture, unsigned level);

// Stored order from rows: 32-bit rasters (any power-of-two sides, 1 included)
// and the 8-bit block layout (sides of at least 16 x 4).
std::vector<uint32_t> swizzle32(const std::vector<uint32_t>& rows, unsigned width, unsigned height);
std::vector<uint8_t> swizzle8(const std::vector<uint8_t>& rows, unsigned width, unsigned height);

// What a reader must make of a texture: the 32-bit pixels (blue, green, red,
// alpha at full scale) of all levels back to back, and the byte size of each
// level that holds any.
Bytes chkExpectedPixels(const ChkTexture& texture);
std::vector<uint32_t> chkExpectedLevelSizes(const ChkTexture& texture);

// Textures filled with a deterministic pattern (`seed` varies it). Half-scale
// alpha values run over 0..128; `opaque` keeps every alpha at 128.
ChkTexture trueColourTexture(const std::string& name, unsigned widthBits, unsigned heightBits, bool swizzled,
                             unsigned seed, bool opaque = false);
ChkTexture palettisedTexture(const std::string& name, unsigned widthBits, unsigned heightBits, unsigned depth,
                             unsigned levelCount, unsigned swizzleMask, unsigned seed);

// The dictionary kept in samples/stories-sample.chk.
ChkFile chkSample();

} // namespace korvel_test
