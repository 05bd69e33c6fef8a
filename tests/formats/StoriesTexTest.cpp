// Stories texture dictionaries read from memory: the list walk, true-colour
// and palettised rasters with their levels and swizzling, the alpha decision,
// and the failures of broken and hostile files.
#include <gtest/gtest.h>

#include <string>

#include "core/BufferStream.h"
#include "formats/stories/Tex.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

void load(Tex& tex, const Bytes& file)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    tex.load(in);
}

std::string failureOf(const Bytes& file)
{
    try {
        Tex tex;
        load(tex, file);
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "no failure";
}

Bytes rasterBytes(const StoriesTexture& texture)
{
    return Bytes(texture.raster.bytes(), texture.raster.bytes() + texture.raster.count);
}

std::vector<uint32_t> levelSizes(const StoriesTexture& texture)
{
    return std::vector<uint32_t>(texture.mipSizes.begin(), texture.mipSizes.end());
}

// Collects what the TXD writer writes.
class ByteSink : public RsOutStream {
public:
    void write(const void* data, unsigned count) override
    {
        putBytes(bytes, data, count);
    }
    Bytes bytes;
};

// Writes the dictionary as a TXD and reads it back: the writer cuts the raster
// by the level sizes, so sizes that disagree with the data fail here.
RwTextureDictionarySection throughTxd(Tex& tex)
{
    ByteSink out;
    tex.writeTxd(out);
    BufferStream in(static_cast<unsigned>(out.bytes.size()), out.bytes.data());
    RwTextureDictionarySection dictionary;
    readTxd(in, dictionary);
    return dictionary;
}

// The texture as the writer made it, read back and checked field by field.
void expectConverted(StoriesTexture& texture, const ChkTexture& source)
{
    EXPECT_STREQ(texture.name.c_str(), source.name.c_str());
    EXPECT_EQ(texture.width, source.width());
    EXPECT_EQ(texture.height, source.height());
    EXPECT_EQ(texture.dxtVersion, 0);
    EXPECT_EQ(texture.raster.tell(), 0u);
    EXPECT_EQ(levelSizes(texture), chkExpectedLevelSizes(source));
    EXPECT_EQ(rasterBytes(texture), chkExpectedPixels(source));
}

} // namespace

TEST(StoriesTex, TrueColourRastersPlainAndSwizzled)
{
    struct Case {
        unsigned widthBits, heightBits;
        bool swizzled;
    };
    const Case cases[] = {{4, 4, false}, {4, 4, true}, {6, 5, true}, {5, 6, true}, {8, 8, true},
                          {1, 1, true},  {0, 3, true}, {3, 0, true}, {0, 0, true}};
    for (const Case& c : cases) {
        ChkTexture source = trueColourTexture("wall", c.widthBits, c.heightBits, c.swizzled, c.widthBits * 16 + c.heightBits);
        SCOPED_TRACE(std::to_string(source.width()) + " x " + std::to_string(source.height()) +
                     (c.swizzled ? " swizzled" : ""));
        Tex tex;
        load(tex, writeChk(ChkFile{false, false, {source}}));
        ASSERT_EQ(tex.count, 1u);
        expectConverted(tex.data[0], source);
        RwTextureDictionarySection txd = throughTxd(tex);
        ASSERT_EQ(txd.count, 1u);
        ASSERT_EQ(txd.data[0].levels.count, 1u);
        EXPECT_EQ(txd.data[0].levels.data[0].count, source.width() * source.height() * 4);
    }
}

TEST(StoriesTex, PalettisedRastersWithLevelsAndPerLevelSwizzling)
{
    struct Case {
        const char* what;
        unsigned depth, widthBits, heightBits, levels, swizzleMask;
    };
    const Case cases[] = {
        // 128 x 64, 64 x 32, 32 x 16: 10752 index bytes, only level 0 swizzled.
        {"8-bit, three levels, first swizzled", 8, 7, 6, 3, 0x01},
        {"8-bit, every level swizzled; 8 x 8 stays as stored", 8, 6, 6, 4, 0x0F},
        {"8-bit, the first clear bit ends swizzling", 8, 6, 6, 4, 0x05},
        {"4-bit, swizzled levels", 4, 6, 5, 3, 0x07},
        {"4-bit, 16 x 4 is the smallest swizzled level", 4, 4, 2, 1, 0x01},
        {"8-bit, 16 x 2 stays as stored", 8, 4, 1, 2, 0x03},
        {"8-bit, 8 x 8 stays as stored", 8, 3, 3, 1, 0x01},
        // Widths keep halving after the height reached 1: the later levels
        // still hold bytes (64, 16, 4, 1), which the sizes must count; the
        // eighth level holds none and is left out.
        {"8-bit, 256 x 16 with eight levels", 8, 8, 4, 8, 0xFF},
        {"4-bit, 64 x 1 with six levels", 4, 6, 0, 6, 0x3F},
        {"4-bit, 1 x 1 holds no bytes and gets no level", 4, 0, 0, 1, 0x00},
        // A level field of 0: level 0's bytes are read and expanded, but the
        // texture has no level.
        {"8-bit, level field 0", 8, 7, 6, 0, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChkTexture source = palettisedTexture("sign", c.widthBits, c.heightBits, c.depth, c.levels, c.swizzleMask,
                                              c.depth + c.widthBits + c.swizzleMask);
        Tex tex;
        load(tex, writeChk(ChkFile{false, false, {source}}));
        ASSERT_EQ(tex.count, 1u);
        expectConverted(tex.data[0], source);
        RwTextureDictionarySection txd = throughTxd(tex);
        ASSERT_EQ(txd.count, 1u);
        EXPECT_EQ(txd.data[0].levels.count, chkExpectedLevelSizes(source).size());
    }

    ChkTexture sign = palettisedTexture("sign", 7, 6, 8, 3, 0x01, 1);
    EXPECT_EQ(chkExpectedLevelSizes(sign), (std::vector<uint32_t>{32768, 8192, 2048}));
    ChkTexture nonSquare = palettisedTexture("strip", 8, 4, 8, 8, 0xFF, 1);
    EXPECT_EQ(chkExpectedLevelSizes(nonSquare), (std::vector<uint32_t>{16384, 4096, 1024, 256, 64, 16, 4}));
}

TEST(StoriesTex, ListOrderNamesAndTheRasterRecordFlag)
{
    ChkFile file;
    file.recordsBackwards = true; // the walk, not the file order, decides
    file.textures.push_back(trueColourTexture("first", 2, 2, false, 1));
    file.textures.push_back(palettisedTexture("second", 4, 4, 8, 2, 0x1, 2));
    file.textures.push_back(palettisedTexture("third", 3, 3, 4, 1, 0x0, 3));
    // A name that fills its field: it stops at the record's end.
    file.textures[2].name = std::string(64, 'n');
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "raster records 8 bytes on" : "raster records where named");
        file.rasterRecordFlag = flag;
        ChkLayout layout;
        Bytes bytes = writeChk(file, &layout);
        if (flag) { // the offset the record names holds junk
            EXPECT_EQ(getU32(bytes, layout.rasterRecords[0] - 8), 0xEEEEEEEEu);
        }
        Tex tex;
        load(tex, bytes);
        ASSERT_EQ(tex.count, 3u);
        for (unsigned i = 0; i < 3; ++i)
            expectConverted(tex.data[i], file.textures[i]);
        EXPECT_EQ(throughTxd(tex).count, 3u);
    }
}

TEST(StoriesTex, EmptyDictionary)
{
    Tex tex;
    load(tex, writeChk(ChkFile{}));
    EXPECT_EQ(tex.count, 0u);
    ByteSink out;
    tex.writeTxd(out);
    EXPECT_EQ(out.bytes.size(), 40u);
}

TEST(StoriesTex, AlphaFlag)
{
    // True colour: half-scale 128 is opaque; 127 is not.
    ChkTexture opaque = trueColourTexture("opaque", 3, 3, true, 5, true);
    ChkTexture almost = opaque;
    almost.pixels[37].alpha = 127;

    // Palettised: only the entries up to the highest index used count.
    ChkTexture unused = palettisedTexture("unused", 4, 4, 8, 1, 0, 6);
    for (ChkColour& c : unused.palette)
        c.alpha = 128;
    for (uint8_t& v : unused.levels[0])
        v = v % 200;
    unused.levels[0][100] = 199;
    ChkTexture highest = unused;
    unused.palette[200].alpha = 0; // above the highest index used
    highest.palette[199].alpha = 0; // the highest index used
    ChkTexture nibbles = palettisedTexture("nibbles", 4, 4, 4, 1, 0, 7);
    for (ChkColour& c : nibbles.palette)
        c.alpha = 128;
    nibbles.palette[15].alpha = 64;
    for (uint8_t& v : nibbles.levels[0])
        v = 14;
    ChkTexture nibblesTop = nibbles;
    nibblesTop.levels[0].back() = 15;
    // No indices at all: entry 0 still counts.
    ChkTexture none = palettisedTexture("none", 0, 0, 4, 1, 0, 8);
    for (ChkColour& c : none.palette)
        c.alpha = 128;
    ChkTexture noneClear = none;
    noneClear.palette[0].alpha = 10;

    const std::pair<ChkTexture, uint8_t> cases[] = {{opaque, 0},  {almost, 1},  {unused, 0},    {highest, 1},
                                                    {nibbles, 0}, {nibblesTop, 1}, {none, 0}, {noneClear, 1}};
    for (const auto& [source, hasAlpha] : cases) {
        SCOPED_TRACE(source.name + (hasAlpha ? " translucent" : " opaque"));
        Tex tex;
        load(tex, writeChk(ChkFile{false, false, {source}}));
        ASSERT_EQ(tex.count, 1u);
        EXPECT_EQ(tex.data[0].hasAlpha, hasAlpha);
    }
}

TEST(StoriesTex, BrokenFilesFailWithTheirMessages)
{
    ChkLayout layout;
    ChkFile good{false, false, {trueColourTexture("a", 4, 4, false, 1), trueColourTexture("b", 4, 4, false, 2)}};
    const Bytes file = writeChk(good, &layout);
    const unsigned size = static_cast<unsigned>(file.size());
    auto patched = [&file](size_t at, uint32_t value) {
        Bytes b = file;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    auto message = [](const char* format, unsigned a, unsigned b) { return std::string(RsString(format, 128, a, b).c_str()); };
    const std::string outOfStream = "offset out of stream: no offset %u in stream of size %u";
    const std::string cantSkip = "offset out of stream: can`t skip %u byte from position %u";

    Bytes wrongTag = file;
    wrongTag[3] = 'x';
    Bytes wrongType = file;
    wrongType[32] = 5;
    uint32_t firstLink = layout.records[0] + 8;
    // Data that end in the middle of the second raster.
    Bytes cut(file.begin(), file.begin() + layout.rasterData[1] + 1000);

    const std::pair<Bytes, std::string> cases[] = {
        {wrongTag, "not a valide Stories tex format"},
        {wrongType, "not a valide Stories texture dictionary"},
        {Bytes(file.begin(), file.begin() + 30), "offset out of stream: no offset 32 in stream of size 30"},
        {patched(44, size + 9), message(outOfStream.c_str(), size + 1, size)},
        {patched(44, 4), "the texture list of this Stories tex file links to offset 4, inside no record"},
        // The second record links back to the first.
        {patched(layout.records[1] + 12, firstLink),
         message("the texture list of this Stories tex file runs in a circle: the record at offset %u is reached a "
                 "second time", layout.records[0], 0)},
        {patched(layout.records[0] + 12, firstLink),
         message("the texture list of this Stories tex file runs in a circle: the record at offset %u is reached a "
                 "second time", layout.records[0], 0)},
        {patched(layout.records[1], size + 1), message(outOfStream.c_str(), size + 1, size)},
        {patched(layout.rasterRecords[1], size + 1), message(outOfStream.c_str(), size + 1, size)},
        {cut, message(cantSkip.c_str(), 1024, layout.rasterData[1])},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(failureOf(bytes), expected);
    }
}

TEST(StoriesTex, HostileSizesFailBeforeAllocating)
{
    auto raw = [](unsigned widthBits, unsigned heightBits, unsigned depth, unsigned levels, Bytes data) {
        ChkTexture t;
        t.name = "bad";
        t.widthBits = widthBits;
        t.heightBits = heightBits;
        t.depth = depth;
        t.levelCount = levels;
        t.rawData = std::move(data);
        return ChkFile{false, false, {t}};
    };
    ChkLayout layout;
    // Depths other than 4 and 8: the palette of 2^depth entries is read, and
    // expanding refuses it.
    EXPECT_EQ(failureOf(writeChk(raw(4, 4, 2, 1, Bytes(64 + 16, 0xFF)))), "4, 256");
    EXPECT_EQ(failureOf(writeChk(raw(2, 2, 16, 1, Bytes(32 + 65536 * 4, 0x7F)))), "65536, 256");
    EXPECT_EQ(failureOf(writeChk(raw(2, 2, 0, 1, Bytes(4, 0)))), "1, 256");

    // Sizes far beyond the file: refused by what the file holds, not by an
    // allocation.
    const std::string cantSkip = "offset out of stream: can`t skip ";
    Bytes palette31 = writeChk(raw(0, 0, 31, 1, Bytes(16, 0)), &layout);
    EXPECT_EQ(failureOf(palette31), cantSkip + "4294967295 byte from position " + std::to_string(layout.rasterData[0]));
    Bytes huge32 = writeChk(raw(15, 15, 32, 1, Bytes(16, 0)), &layout);
    EXPECT_EQ(failureOf(huge32), cantSkip + "4294967295 byte from position " + std::to_string(layout.rasterData[0]));
    Bytes huge8 = writeChk(raw(15, 14, 8, 15, Bytes(16, 0)), &layout);
    EXPECT_EQ(failureOf(huge8).rfind(cantSkip, 0), 0u) << failureOf(huge8);

    // Records 4 bytes apart, each linking to the next: no cycle, but far more
    // records than the file could hold side by side.
    Bytes overlapping(4000, 0);
    overlapping[0] = 'x', overlapping[1] = 'e', overlapping[2] = 't', overlapping[32] = 6;
    for (size_t p = 44; p < overlapping.size(); p += 4)
        for (int i = 0; i < 4; ++i)
            overlapping[p + i] = static_cast<uint8_t>((p == 44 ? 56 : p) >> (8 * i));
    EXPECT_EQ(failureOf(overlapping),
              "the texture list of this Stories tex file names more records than its 4000 bytes can hold");

    // Textures that all name one raster: each alone fits the file, together
    // they would expand it without bound.
    ChkFile shared;
    shared.textures.push_back(palettisedTexture("big", 6, 6, 4, 1, 0, 1));
    for (int i = 0; i < 10; ++i)
        shared.textures.push_back(palettisedTexture("small", 1, 0, 4, 1, 0, 2));
    Bytes sharing = writeChk(shared, &layout);
    EXPECT_EQ(failureOf(sharing), "no failure");
    for (uint32_t record : layout.records)
        for (int i = 0; i < 4; ++i)
            sharing[record + i] = static_cast<uint8_t>(layout.rasterRecords[0] >> (8 * i));
    EXPECT_EQ(failureOf(sharing), "the textures of this Stories tex file expand to more than 8 times its " +
                                      std::to_string(sharing.size()) + " bytes: they share their pixel data");
}

TEST(StoriesTex, SidesOfTwoToTheSixteenAndMoreHoldNoPixels)
{
    // A side is stored as log2 and kept in 16 bits: 2^16 becomes 0, and the
    // texture has no pixels and no level.
    ChkTexture t;
    t.name = "flat";
    t.widthBits = 16;
    t.heightBits = 3;
    t.swizzleMask = 1;
    t.rawData = Bytes();
    Tex tex;
    load(tex, writeChk(ChkFile{false, false, {t}}));
    ASSERT_EQ(tex.count, 1u);
    EXPECT_EQ(tex.data[0].width, 0);
    EXPECT_EQ(tex.data[0].height, 8);
    EXPECT_EQ(tex.data[0].raster.count, 0u);
    EXPECT_EQ(tex.data[0].mipSizes.count, 0u);
    EXPECT_EQ(throughTxd(tex).data[0].levels.count, 0u);
}
