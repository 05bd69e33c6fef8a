// Which raster record a Stories file uses, found from the file alone: the
// relocation table when there is one, else what the records allow, and last
// header byte 33. Also the check values of the format notes, against the
// test writer's storage-side formulas.
#include <gtest/gtest.h>

#include <string>

#include "core/BufferStream.h"
#include "formats/stories/Ps2FlagWord.h"
#include "formats/stories/RasterLayout.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

const char* nameOf(RasterLayout layout)
{
    return layout == RasterLayout::ps2Short ? "PS2-8" : layout == RasterLayout::ps2Long ? "PS2-16" : "PSP";
}

RasterLayout detect(const Bytes& bytes)
{
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    std::vector<uint32_t> named;
    // What each texture record names, as the list walk finds it.
    for (uint32_t link = getU32(bytes, 44); link != 40; link = getU32(bytes, link + 4))
        named.push_back(getU32(bytes, link - 8));
    return detectRasterLayout(in, named, bytes[33]);
}

// Two textures of each kind the layout holds.
ChkFile fileOf(ChkRecord record, bool table)
{
    ChkFile file;
    file.record = record;
    file.relocationTable = table;
    file.textures.push_back(palettisedTexture("eight", 5, 4, 8, 2, 1, 1, record));
    file.textures.push_back(palettisedTexture("four", 6, 5, 4, 3, 0, 2, record));
    file.textures.push_back(trueColourTexture("colour", 3, 3, false, 3, false, 1, record));
    return file;
}

} // namespace

TEST(StoriesLayout, DecidedFromTheFile)
{
    struct Case {
        const char* what;
        ChkFile file;
        RasterLayout expected;
    };
    auto withSubType = [](ChkFile f, uint8_t subType) {
        f.subType = subType;
        return f;
    };
    auto mirrored = [](ChkFile f) {
        for (ChkTexture& t : f.textures)
            t.mirroredWord = true;
        return f;
    };
    ChkFile flagged = fileOf(ChkRecord::ps2Short, false);
    flagged.rasterRecordFlag = true;
    const Case cases[] = {
        {"PS2-8, table", fileOf(ChkRecord::ps2Short, true), RasterLayout::ps2Short},
        {"PS2-16, table", fileOf(ChkRecord::ps2Long, true), RasterLayout::ps2Long},
        {"PSP, table", fileOf(ChkRecord::psp, true), RasterLayout::psp},
        {"PS2-8, no table", fileOf(ChkRecord::ps2Short, false), RasterLayout::ps2Short},
        {"PS2-16, no table", fileOf(ChkRecord::ps2Long, false), RasterLayout::ps2Long},
        {"PSP, no table", fileOf(ChkRecord::psp, false), RasterLayout::psp},
        // Byte 33 naming another layout does not outvote the table or the
        // records.
        {"PSP marked PS2, table", withSubType(fileOf(ChkRecord::psp, true), 0x86), RasterLayout::psp},
        {"PS2-8 marked PSP, table", withSubType(fileOf(ChkRecord::ps2Short, true), 0x01), RasterLayout::ps2Short},
        {"PS2-16 marked PS2-8, table", withSubType(fileOf(ChkRecord::ps2Long, true), 0), RasterLayout::ps2Long},
        {"PSP marked PS2, no table", withSubType(fileOf(ChkRecord::psp, false), 0x86), RasterLayout::psp},
        {"PS2-16 marked PSP, no table", withSubType(fileOf(ChkRecord::ps2Long, false), 0x01), RasterLayout::ps2Long},
        {"PS2-8 marked 0xCC, no table", withSubType(fileOf(ChkRecord::ps2Short, false), 0xCC),
         RasterLayout::ps2Short},
        // Junk before the record leaves only the 16-byte reading.
        {"flagged PS2-8 (filler first), no table", flagged, RasterLayout::ps2Long},
        {"PS2-16, mirrored words, no table", mirrored(fileOf(ChkRecord::ps2Long, false)), RasterLayout::ps2Long},
        {"PS2-8, mirrored words, table", mirrored(fileOf(ChkRecord::ps2Short, true)), RasterLayout::ps2Short},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(nameOf(detect(writeChk(c.file))), nameOf(c.expected));
    }
}

TEST(StoriesLayout, TablesThatDoNotDecideFallBack)
{
    ChkLayout where;
    const Bytes psp = writeChk(fileOf(ChkRecord::psp, true), &where);
    auto patched = [&psp](size_t at, uint32_t value) {
        Bytes b = psp;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    // The table runs past the end of the file, starts inside the header, or
    // also lists a word that is no pointer (+8, the row bytes): each time the
    // records decide.
    EXPECT_EQ(detect(patched(20, 100000)), RasterLayout::psp);
    EXPECT_EQ(detect(patched(16, 4)), RasterLayout::psp);
    EXPECT_EQ(detect(patched(where.relocationTable, where.rasterRecords[0] + 8)), RasterLayout::psp);

    // A record plausible both as PS2-8 and as PS2-16 (a data pointer and a
    // flag word also in the gap behind it): byte 33 chooses.
    ChkFile one;
    one.textures.push_back(palettisedTexture("both", 4, 4, 8, 1, 0, 4));
    Bytes ambiguous = writeChk(one, &where);
    uint32_t gap = where.rasterRecords[0] + 8;
    ASSERT_LE(gap + 8, where.rasterData[0]);
    for (int i = 0; i < 4; ++i) {
        ambiguous[gap + i] = static_cast<uint8_t>(where.rasterData[0] >> (8 * i));
        ambiguous[gap + 4 + i] = static_cast<uint8_t>(0x00108104u >> (8 * i)); // 16 x 4, 8-bit
    }
    EXPECT_EQ(detect(ambiguous), RasterLayout::ps2Short);
    ambiguous[33] = 0x86;
    EXPECT_EQ(detect(ambiguous), RasterLayout::ps2Long);
}

TEST(StoriesLayout, FlagWordCheckValues)
{
    struct Case {
        uint32_t word;
        bool mirrored;
        Ps2FlagWord fields;
    };
    const Case cases[] = {
        {0x01308187, false, {7, 6, 8, 3, 1}},
        {0x07308146, false, {6, 5, 8, 3, 7}},
        {0x1C620301, true, {7, 6, 8, 3, 1}},
        {0x18520307, true, {6, 5, 8, 3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ChkTexture t;
        t.widthBits = c.fields.widthBits;
        t.heightBits = c.fields.heightBits;
        t.depth = c.fields.depth;
        t.levelCount = c.fields.levels;
        t.swizzleMask = c.fields.swizzleMask;
        t.mirroredWord = c.mirrored;
        EXPECT_EQ(chkRasterInfo(t), c.word);
        Ps2FlagWord f = c.mirrored ? ps2MirroredOrder(c.word) : ps2GameOrder(c.word);
        EXPECT_EQ(f.widthBits, c.fields.widthBits);
        EXPECT_EQ(f.heightBits, c.fields.heightBits);
        EXPECT_EQ(f.depth, c.fields.depth);
        EXPECT_EQ(f.levels, c.fields.levels);
        EXPECT_EQ(f.swizzleMask, c.fields.swizzleMask);
    }
    // The trap: the mirrored 64 x 32 word reads in game order as a plausible
    // 128 x 4096 32-bit raster; only its size tells the orders apart.
    Ps2FlagWord trap = ps2GameOrder(0x18520307);
    EXPECT_TRUE(ps2Plausible(trap));
    EXPECT_EQ(trap.widthBits, 7u);
    EXPECT_EQ(trap.heightBits, 12u);
    EXPECT_EQ(trap.depth, 32u);
}

TEST(StoriesLayout, Ps2SwizzleCheckValues)
{
    // A 32 x 32 level whose pixel (x, y) holds a distinct value in two
    // passes: x, then y.
    std::vector<uint8_t> xs(32 * 32), ys(32 * 32);
    for (unsigned i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<uint8_t>(i % 32), ys[i] = static_cast<uint8_t>(i / 32);
    std::vector<uint8_t> storedX = swizzle8(xs, 32, 32), storedY = swizzle8(ys, 32, 32);
    struct Case {
        unsigned x, y, stored;
    };
    const Case cases[] = {{0, 0, 0},   {1, 0, 4},    {8, 0, 2},     {0, 1, 64},    {0, 2, 17},
                          {2, 2, 25},  {0, 4, 144},  {4, 6, 145},   {17, 5, 244},  {31, 31, 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(storedX[c.stored], c.x);
        EXPECT_EQ(storedY[c.stored], c.y);
    }
}

TEST(StoriesLayout, PspTileCheckValues)
{
    // Rows of P bytes; each byte holds its own position in the rows, so the
    // stored position of (row, byte column) is found by searching.
    auto storedAt = [](unsigned pitch, unsigned height, unsigned row, unsigned column) {
        Bytes rows(static_cast<size_t>(pitch) * height);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<uint8_t>(i);
        // Two passes with different low and high bytes of the position.
        Bytes low = pspTile(rows, pitch, height);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<uint8_t>(i >> 8);
        Bytes high = pspTile(rows, pitch, height);
        size_t want = static_cast<size_t>(row) * pitch + column;
        for (size_t k = 0; k < low.size(); ++k)
            if (static_cast<size_t>(low[k] | (high[k] << 8)) == want)
                return static_cast<unsigned>(k);
        return ~0u;
    };
    struct Case {
        unsigned pitch, height, row, column, stored;
    };
    const Case cases[] = {
        {48, 16, 0, 16, 128}, {48, 16, 1, 0, 16},   {48, 16, 7, 47, 383}, {48, 16, 8, 0, 384},
        {48, 16, 9, 17, 529}, {64, 8, 0, 16, 128},  {64, 8, 1, 0, 16},    {64, 16, 7, 63, 511},
        {64, 16, 8, 0, 512},  {32, 16, 0, 16, 128}, {32, 16, 8, 0, 256},
        // One tile across: stored as the rows are.
        {16, 16, 5, 3, 83},
        // Under 8 rows the tiles keep their 8-row stride: the second tile of
        // a 32 x 4 level lies past its 128 bytes, the rows of the first in
        // them.
        {32, 4, 3, 15, 63}, {32, 4, 0, 16, ~0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + " x " + std::to_string(c.height) + ", (" + std::to_string(c.row) +
                     ", " + std::to_string(c.column) + ")");
        EXPECT_EQ(storedAt(c.pitch, c.height, c.row, c.column), c.stored);
    }
}
