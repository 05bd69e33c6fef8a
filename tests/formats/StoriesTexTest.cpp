// Stories texture dictionaries read from memory: the list walk, true-colour
// and palettised rasters with their levels and swizzling, the alpha decision,
// and the failures of broken and hostile files.
#include <gtest/gtest.h>

#include <string>

#include "core/BufferStream.h"
#include "formats/Formats.h"
#include "formats/stories/Tex.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

ChkFile oneTexture(const ChkTexture& texture)
{
    ChkFile file;
    file.textures.push_back(texture);
    return file;
}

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
        ChkTexture source =
            trueColourTexture("wall", c.widthBits, c.heightBits, c.swizzled, c.widthBits * 16 + c.heightBits);
        SCOPED_TRACE(std::to_string(source.width()) + " x " + std::to_string(source.height()) +
                     (c.swizzled ? " swizzled" : ""));
        Tex tex;
        load(tex, writeChk(oneTexture(source)));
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
        // Each bit stands for its own level, whatever the bits below it.
        {"8-bit, levels 0 and 2 swizzled", 8, 6, 6, 4, 0x05},
        {"8-bit, level 0 plain, levels 1 to 3 swizzled", 8, 7, 7, 5, 0x0E},
        {"4-bit, level 0 plain, level 1 swizzled", 4, 6, 6, 2, 0x02},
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
        load(tex, writeChk(oneTexture(source)));
        ASSERT_EQ(tex.count, 1u);
        expectConverted(tex.data[0], source);
        RwTextureDictionarySection txd = throughTxd(tex);
        ASSERT_EQ(txd.count, 1u);
        EXPECT_EQ(txd.data[0].levels.count, chkExpectedLevelSizes(source).size());
    }

    // Half-scale alpha above 128 widens to 255 rather than wrapping round
    // ((200 * 255) >> 7 is 398).
    ChkTexture bright = palettisedTexture("bright", 4, 4, 8, 1, 0, 9);
    for (unsigned i = 0; i < bright.palette.size(); ++i)
        bright.palette[i].alpha = static_cast<uint8_t>(129 + i % 127);
    Tex brightTex;
    load(brightTex, writeChk(oneTexture(bright)));
    expectConverted(brightTex.data[0], bright);
    EXPECT_EQ(brightTex.data[0].raster.bytes()[3], 255);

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
        load(tex, writeChk(oneTexture(source)));
        ASSERT_EQ(tex.count, 1u);
        EXPECT_EQ(tex.data[0].hasAlpha, hasAlpha);
    }
}

TEST(StoriesTex, BrokenFilesFailWithTheirMessages)
{
    ChkLayout layout;
    ChkFile good;
    good.textures = {trueColourTexture("a", 4, 4, false, 1), trueColourTexture("b", 4, 4, false, 2)};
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
        {patched(layout.records[1], size + 1),
         message("the texture b of this Stories tex file names its raster record at offset %u, but the file has only "
                 "%u bytes", size + 1, size)},
        {patched(layout.rasterRecords[1], size + 1),
         message("the texture b of this Stories tex file names its raster data at offset %u, but the file has only "
                 "%u bytes", size + 1, size)},
        {cut, message("the texture b of this Stories tex file needs 1024 bytes of raster data at offset %u, but only "
                      "%u are stored there", layout.rasterData[1], 1000)},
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
        return oneTexture(t);
    };
    ChkLayout layout;
    const std::string bad = "the texture bad of this Stories tex file ";
    // Depths other than 4, 8 and 32.
    EXPECT_EQ(failureOf(writeChk(raw(4, 4, 2, 1, Bytes(64 + 16, 0xFF)))), bad + "has 2 bits per pixel: PS2 rasters have 4, 8 or 32");
    EXPECT_EQ(failureOf(writeChk(raw(2, 2, 16, 1, Bytes(32 + 65536 * 4, 0x7F)))),
              bad + "has 16 bits per pixel: PS2 rasters have 4, 8 or 32");
    EXPECT_EQ(failureOf(writeChk(raw(2, 2, 0, 1, Bytes(4, 0)))), bad + "has 0 bits per pixel: PS2 rasters have 4, 8 or 32");

    // Sizes far beyond the file: refused by what the file holds, not by an
    // allocation.
    auto needs = [&bad](uint64_t bytes, unsigned at) {
        return bad + "needs " + std::to_string(bytes) + " bytes of raster data at offset " + std::to_string(at) +
               ", but only 16 are stored there";
    };
    Bytes palette31 = writeChk(raw(0, 0, 31, 1, Bytes(16, 0)), &layout);
    EXPECT_EQ(failureOf(palette31), needs((1ull << 33) + 3, layout.rasterData[0]));
    Bytes huge32 = writeChk(raw(15, 15, 32, 1, Bytes(16, 0)), &layout);
    EXPECT_EQ(failureOf(huge32), needs(1ull << 32, layout.rasterData[0]));
    Bytes huge8 = writeChk(raw(15, 14, 8, 15, Bytes(16, 0)), &layout);
    EXPECT_EQ(failureOf(huge8).rfind(bad + "needs ", 0), 0u) << failureOf(huge8);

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
    load(tex, writeChk(oneTexture(t)));
    ASSERT_EQ(tex.count, 1u);
    EXPECT_EQ(tex.data[0].width, 0);
    EXPECT_EQ(tex.data[0].height, 8);
    EXPECT_EQ(tex.data[0].raster.count, 0u);
    EXPECT_EQ(tex.data[0].mipSizes.count, 0u);
    EXPECT_EQ(throughTxd(tex).data[0].levels.count, 0u);
}

TEST(StoriesTex, TrueColourLevelChainsKeepEveryLevel)
{
    struct Case {
        const char* what;
        unsigned widthBits, heightBits, levels, swizzleMask;
    };
    const Case cases[] = {
        {"64 x 64, four levels, all swizzled", 6, 6, 4, 0x0F},
        {"128 x 32, three levels, level 0 plain", 7, 5, 3, 0x06},
        {"32 x 2, four levels: the strip keeps halving its width", 5, 1, 4, 0x0F},
        {"8 x 8, level field 0: one level", 3, 3, 0, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChkTexture source = trueColourTexture("chain", c.widthBits, c.heightBits, false, c.levels, false, c.levels);
        source.swizzleMask = c.swizzleMask;
        Tex tex;
        load(tex, writeChk(oneTexture(source)));
        ASSERT_EQ(tex.count, 1u);
        expectConverted(tex.data[0], source);
        EXPECT_EQ(throughTxd(tex).data[0].levels.count, chkExpectedLevelSizes(source).size());
    }
    EXPECT_EQ(chkExpectedLevelSizes(trueColourTexture("c", 5, 1, false, 1, false, 4)),
              (std::vector<uint32_t>{256, 64, 16, 4}));

    // A chain whose later levels are not stored before the next raster keeps
    // the levels that are.
    ChkTexture shortChain = trueColourTexture("short", 4, 4, true, 2, false, 3);
    shortChain.levelsStored = 1;
    ChkFile file = oneTexture(shortChain);
    file.textures.push_back(trueColourTexture("next", 2, 2, false, 3));
    Tex tex;
    load(tex, writeChk(file));
    ASSERT_EQ(tex.count, 2u);
    expectConverted(tex.data[0], shortChain);
    EXPECT_EQ(levelSizes(tex.data[0]), std::vector<uint32_t>{1024});
}

TEST(StoriesTex, MirroredFlagWordsAreToldApartBySize)
{
    // Each raster is followed by another, so a word read in the wrong order
    // runs into it. The 64 x 32 word is the trap: in game order it is a
    // plausible 128 x 4096 32-bit raster.
    ChkFile file;
    file.record = ChkRecord::ps2Long;
    file.textures.push_back(palettisedTexture("trap", 6, 5, 8, 3, 7, 1));
    file.textures.push_back(palettisedTexture("wide", 7, 6, 8, 3, 1, 2));
    file.textures.push_back(palettisedTexture("nibbles", 5, 5, 4, 2, 3, 3));
    file.textures.push_back(trueColourTexture("colour", 4, 3, true, 4));
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "game order");
        ChkFile f = file;
        for (ChkTexture& t : f.textures)
            t.mirroredWord = mirrored;
        f.textures.push_back(trueColourTexture("last", 2, 2, false, 5)); // in game order either way
        Tex tex;
        load(tex, writeChk(f));
        ASSERT_EQ(tex.count, f.textures.size());
        for (unsigned i = 0; i < tex.count; ++i)
            expectConverted(tex.data[i], f.textures[i]);
        // With the last word in the other order, no order fits every raster:
        // the words are read one by one, and the user is told.
        EXPECT_EQ(tex.notices.size(), mirrored ? 1u : 0u);
    }
    EXPECT_EQ(chkRasterInfo([] {
                  ChkTexture t = palettisedTexture("trap", 6, 5, 8, 3, 7, 1);
                  t.mirroredWord = true;
                  return t;
              }()),
              0x18520307u);

    // Neither order fits: the message names the texture and the sizes.
    ChkTexture tooLong = palettisedTexture("long", 5, 5, 8, 2, 0, 6);
    tooLong.levelsStored = 1;
    ChkFile broken = oneTexture(tooLong);
    broken.textures.push_back(trueColourTexture("next", 2, 2, false, 3));
    ChkLayout layout;
    Bytes bytes = writeChk(broken, &layout);
    EXPECT_EQ(failureOf(bytes), "the texture long of this Stories tex file needs 2304 bytes of raster data at offset " +
                                    std::to_string(layout.rasterData[0]) + ", but only " +
                                    std::to_string(layout.rasterData[1] - layout.rasterData[0]) + " are stored there");
}

TEST(StoriesTex, OneFlagWordOrderPerFile)
{
    // Mirrored words of a 256 x 128 and an 8 x 8 8-bit raster read in game
    // order as 2 x 16 and 1 x 16 32-bit rasters, which fit in the bytes of
    // either; the 64 x 32 raster beside them fits only in its mirrored order,
    // and that decides the file.
    const std::vector<ChkTexture> textures = {
        palettisedTexture("large", 8, 7, 8, 1, 1, 1),
        palettisedTexture("small", 3, 3, 8, 1, 0, 2),
        palettisedTexture("decides", 6, 5, 8, 3, 7, 3),
    };
    for (ChkRecord record : {ChkRecord::ps2Short, ChkRecord::ps2Long})
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(record == ChkRecord::ps2Short ? "8-byte records, " : "16-byte records, ") +
                         (mirrored ? "mirrored" : "game order"));
            ChkFile file;
            file.record = record;
            file.textures = textures;
            for (ChkTexture& t : file.textures)
                t.mirroredWord = mirrored;
            const Bytes bytes = writeChk(file);
            BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
            TextureSet set = readTextures(in, "file", InputFormat::stories);
            ASSERT_EQ(set.count(), textures.size());
            for (unsigned i = 0; i < set.count(); ++i)
                expectConverted(static_cast<StoriesTexture&>(set[i]), file.textures[i]);
            EXPECT_TRUE(set.notices.empty());
        }

    // No order fits every raster: read word by word, as the user is told.
    ChkFile mixed;
    mixed.textures = textures;
    mixed.textures[2].mirroredWord = true;
    const Bytes bytes = writeChk(mixed);
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    TextureSet set = readTextures(in, "file", InputFormat::stories);
    EXPECT_EQ(set[2].width, 64);
    EXPECT_EQ(set.notices, std::vector<RsString>{"the PS2 flag words fit neither the game's order nor the mirrored one "
                                                 "for every texture, so each texture's order was guessed from its own "
                                                 "size: check the pictures"});
}

TEST(StoriesTex, PspRastersUntiledWithEveryLevel)
{
    struct Case {
        const char* what;
        unsigned depth, widthBits, heightBits, levels;
        bool tiled;
    };
    const Case cases[] = {
        {"8-bit, 64 x 32, three levels", 8, 6, 5, 3, true},
        {"4-bit, 128 x 64, four levels", 4, 7, 6, 4, true},
        // Rows under 16 bytes are padded to 16; a level under 8 rows one tile
        // wide is stored as its rows are.
        {"4-bit, 16 x 16 down to 1 x 1", 4, 4, 4, 5, true},
        {"8-bit, 8 x 32 down to 1 x 4", 8, 3, 5, 4, true},
        {"4-bit, 64 x 8, six levels: the chain ends where the height would be 0", 4, 6, 3, 6, true},
        // 32 x 4 at 8 bits is two tiles wide and 4 rows high: its tiles do not
        // fit its 128 bytes, and the chain ends before it.
        {"8-bit, 128 x 16, the third level under 8 rows and two tiles wide", 8, 7, 4, 4, true},
        {"8-bit, 64 x 4 plain rows", 8, 6, 2, 3, false},
        {"32-bit, tiled, three levels", 32, 5, 4, 3, true},
        {"32-bit, plain rows (row field 0)", 32, 5, 4, 3, false},
        {"8-bit, plain rows", 8, 5, 3, 2, false},
        {"4-bit, level field 0 reads one level", 4, 6, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChkTexture source = c.depth == 32 ? trueColourTexture("psp", c.widthBits, c.heightBits, false, c.depth + c.levels,
                                                              false, c.levels, ChkRecord::psp)
                                          : palettisedTexture("psp", c.widthBits, c.heightBits, c.depth, c.levels, 0,
                                                              c.widthBits + c.heightBits, ChkRecord::psp);
        source.tiled = c.tiled;
        for (bool table : {false, true}) {
            ChkFile file = oneTexture(source);
            file.record = ChkRecord::psp;
            file.relocationTable = table;
            Tex tex;
            load(tex, writeChk(file));
            ASSERT_EQ(tex.count, 1u);
            StoriesTexture& texture = tex.data[0];
            EXPECT_EQ(texture.width, source.width());
            EXPECT_EQ(texture.height, source.height());
            EXPECT_EQ(levelSizes(texture), chkExpectedLevelSizes(source, ChkRecord::psp));
            EXPECT_EQ(rasterBytes(texture), chkExpectedPixels(source, ChkRecord::psp));
            EXPECT_EQ(texture.hasAlpha, 1); // the patterns hold translucent alpha
            EXPECT_EQ(throughTxd(tex).data[0].levels.count, chkExpectedLevelSizes(source, ChkRecord::psp).size());
        }
    }
    ChkTexture strip = palettisedTexture("s", 6, 3, 4, 6, 0, 1, ChkRecord::psp);
    EXPECT_EQ(chkExpectedLevelSizes(strip, ChkRecord::psp), (std::vector<uint32_t>{2048, 512, 128, 32}));
    ChkTexture wide = palettisedTexture("w", 7, 4, 8, 4, 0, 1, ChkRecord::psp);
    EXPECT_EQ(chkExpectedLevelSizes(wide, ChkRecord::psp), (std::vector<uint32_t>{8192, 2048}));
}

TEST(StoriesTex, PspChainsEndAtTheFirstLevelNotStored)
{
    // The record names four levels, the file holds two and the palette behind
    // them, then the next raster.
    ChkTexture cut = palettisedTexture("cut", 6, 6, 8, 4, 0, 1, ChkRecord::psp);
    cut.levelsStored = 2;
    ChkTexture next = palettisedTexture("next", 4, 4, 4, 1, 0, 2, ChkRecord::psp);
    ChkFile file;
    file.record = ChkRecord::psp;
    file.textures = {cut, next};
    Tex tex;
    load(tex, writeChk(file));
    ASSERT_EQ(tex.count, 2u);
    EXPECT_EQ(levelSizes(tex.data[0]), (std::vector<uint32_t>{16384, 4096}));
    EXPECT_EQ(rasterBytes(tex.data[0]), chkExpectedPixels(cut, ChkRecord::psp));
    EXPECT_EQ(rasterBytes(tex.data[1]), chkExpectedPixels(next, ChkRecord::psp));

    // Alpha stays as stored: 255 is opaque, 128 is not.
    ChkTexture opaque = trueColourTexture("opaque", 2, 2, false, 3, true, 1, ChkRecord::psp);
    ChkTexture half = opaque;
    half.pixels[5].alpha = 128;
    for (const auto& [source, hasAlpha] : {std::pair{opaque, 0}, std::pair{half, 1}}) {
        ChkFile one = oneTexture(source);
        one.record = ChkRecord::psp;
        Tex t;
        load(t, writeChk(one));
        EXPECT_EQ(t.data[0].hasAlpha, hasAlpha);
        EXPECT_EQ(rasterBytes(t.data[0]), chkExpectedPixels(source, ChkRecord::psp));
    }
}

TEST(StoriesTex, BrokenPspRecordsFailNamingTheTexture)
{
    ChkFile file;
    file.record = ChkRecord::psp;
    file.relocationTable = true;
    file.textures = {palettisedTexture("road", 5, 4, 8, 1, 0, 1, ChkRecord::psp),
                     palettisedTexture("sign", 5, 4, 4, 1, 0, 2, ChkRecord::psp)};
    ChkLayout layout;
    const Bytes good = writeChk(file, &layout);
    const uint32_t sign = layout.rasterRecords[1];
    auto changed = [&good](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    const std::string prefix = "the texture sign of this Stories tex file ";
    const std::pair<Bytes, std::string> cases[] = {
        {changed(sign + 12, 16), prefix + "has 16 bits per pixel: PSP rasters have 4, 8 or 32"},
        {changed(sign + 12, 0), prefix + "has 0 bits per pixel: PSP rasters have 4, 8 or 32"},
        {changed(sign + 10, 13), prefix + "is 2^13 x 2^4 pixels: PSP rasters have sides of at most 4096"},
        // 32 x 16: 32, 16, 8, 4, 2, 1 wide.
        {changed(sign + 13, 7), prefix + "names 7 levels, more than the 6 its sides halve through"},
        // 128 x 4 at 4 bits: four tiles across, only 4 of their 8 rows stored.
        {[&] {
             Bytes b = changed(sign + 10, 7);
             b[sign + 11] = 2;
             return b;
         }(),
         prefix + "has a level 0 of 128 x 4 pixels that its 16-byte x 8-row tiles do not fit in 256 bytes"},
        // 32 x 16 at 8 bits: 512 bytes and a 1024-byte palette, where 256 + 64 lie.
        {changed(sign + 12, 8),
         prefix + "needs 1536 bytes of raster data at offset " + std::to_string(layout.rasterData[1]) +
             ", but only " + std::to_string(layout.relocationTable - layout.rasterData[1]) + " are stored there"},
        {changed(sign + 7, 0x10),
         prefix + "names its raster data at offset " + std::to_string(0x10000000 + layout.rasterData[1]) +
             ", but the file has only " + std::to_string(good.size()) + " bytes"},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(failureOf(bytes), expected);
    }
}
