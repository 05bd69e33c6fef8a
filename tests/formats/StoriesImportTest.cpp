// Import into Stories dictionaries: files made by the test writer in every
// record layout, their own conversions written back byte for byte, edited
// textures of every depth read back by the reader, new sizes with their
// chains, and the sizes a Stories raster can't have.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/BufferStream.h"
#include "core/WorkThreads.h"
#include "formats/Import.h"
#include "formats/stories/Tex.h"
#include "rw/TextureDictionary.h"
#include "tests/support/Failure.h"
#include "tests/support/StoriesWriter.h"
#include "tests/support/TxdBytes.h"

using namespace korvel_test;

namespace {

void load(Tex& tex, const Bytes& file)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    tex.load(in);
}

class ByteSink : public RsOutStream {
public:
    void write(const void* data, unsigned count) override { putBytes(bytes, data, count); }
    Bytes bytes;
};

TxdInput txdInput(const Bytes& txd)
{
    BufferStream in(static_cast<unsigned>(txd.size()), txd.data());
    TxdInput input{"edited.txd", std::make_unique<RwTextureDictionarySection>()};
    readTxd(in, *input.dictionary);
    return input;
}

// The game file's own conversion, as a TXD.
TxdInput conversionOf(const Bytes& game)
{
    Tex tex;
    load(tex, game);
    ByteSink out;
    tex.writeTxd(out);
    return txdInput(out.bytes);
}

Bytes imported(const Bytes& game, const TxdInput& txd, std::vector<WrittenTexture>* written = nullptr)
{
    std::vector<TxdInput> inputs;
    inputs.push_back({txd.name, std::make_unique<RwTextureDictionarySection>(*txd.dictionary)});
    GameFileImport import("game.chk", game.data(), static_cast<unsigned>(game.size()), inputs);
    if (written)
        *written = import.textures();
    ByteSink out;
    import.write(out);
    return out.bytes;
}

// A picture of `colours` distinct colours (at most 16 and alpha 0 or 255,
// which both alpha scales hold exactly), or of many when `colours` is 0: a
// gradient with translucency.
Bytes picture(unsigned width, unsigned height, unsigned colours, unsigned seed)
{
    Bytes bgra(size_t(width) * height * 4);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
            if (colours != 0) {
                const unsigned c = (x / 2 + y * 3 + seed) % colours;
                p[0] = uint8_t(c * 17), p[1] = uint8_t(200 - c * 9), p[2] = uint8_t(seed * 40 + c), p[3] = c % 3 ? 255 : 0;
            } else {
                p[0] = uint8_t(x * 255 / width), p[1] = uint8_t(y * 255 / height), p[2] = uint8_t((x + y + seed) * 3),
                p[3] = uint8_t(128 + (x * 127) / width);
            }
        }
    return bgra;
}

// A 32-bit TXD texture whose levels are `picture` at each size.
TxdTexture txdTexture(const std::string& name, unsigned width, unsigned height, unsigned levels, unsigned colours,
                      unsigned seed)
{
    TxdTexture t{name, uint16_t(width), uint16_t(height), 0, true, {}};
    for (unsigned i = 0; i < levels; ++i)
        t.levels.push_back(picture(std::max(width >> i, 1u), std::max(height >> i, 1u), colours, seed));
    return t;
}

const StoriesTexture* find(const Tex& tex, const std::string& name)
{
    for (const StoriesTexture& t : tex)
        if (name == t.name.c_str())
            return &t;
    return nullptr;
}

Bytes levelBytes(const StoriesTexture& t, unsigned level)
{
    size_t at = 0;
    for (unsigned i = 0; i < level; ++i)
        at += t.mipSizes.data[i];
    return Bytes(t.raster.bytes() + at, t.raster.bytes() + at + t.mipSizes.data[level]);
}

double psnr(const Bytes& a, const Bytes& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// Files of every layout: palettised and 32-bit textures, a repeated name.
ChkFile fileOf(ChkRecord record, bool table)
{
    ChkFile file;
    file.record = record;
    file.relocationTable = table;
    file.textures.push_back(palettisedTexture("sign", 5, 4, 8, 3, record == ChkRecord::psp ? 0 : 0x3, 2, record));
    file.textures.push_back(palettisedTexture("grass", 5, 5, 4, 2, record == ChkRecord::psp ? 0 : 0x1, 3, record));
    file.textures.push_back(trueColourTexture("brick", 4, 4, record != ChkRecord::psp, 1, false, 2, record));
    file.textures.push_back(palettisedTexture("sign", 4, 4, 4, 1, 0, 7, record));
    return file;
}

struct Layout {
    const char* name;
    ChkFile file;
};

std::vector<Layout> layouts()
{
    ChkFile backwards = fileOf(ChkRecord::ps2Short, true);
    backwards.recordsBackwards = true;
    ChkFile flagged = chkSample();
    ChkFile untiled = fileOf(ChkRecord::psp, true);
    for (ChkTexture& t : untiled.textures)
        t.tiled = false;
    return {
        {"ps2 8-byte records", fileOf(ChkRecord::ps2Short, false)},
        {"ps2 8-byte records, table, backwards", backwards},
        {"ps2 16-byte records, table", fileOf(ChkRecord::ps2Long, true)},
        {"ps2 flagged sample", flagged},
        {"psp tiled, table", fileOf(ChkRecord::psp, true)},
        {"psp plain rows", untiled},
        {"psp sample", chkPspSample()},
    };
}

} // namespace

TEST(StoriesImport, TheUnchangedConversionComesBackByteForByte)
{
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        const Bytes game = writeChk(layout.file);
        std::vector<WrittenTexture> written;
        EXPECT_EQ(imported(game, conversionOf(game), &written), game);
        ASSERT_EQ(written.size(), layout.file.textures.size());
        for (const WrittenTexture& w : written)
            EXPECT_FALSE(w.changed) << w.name.c_str();
    }
}

TEST(StoriesImport, MirroredFlagWordsAreWrittenInTheGamesOrder)
{
    ChkFile file = fileOf(ChkRecord::ps2Long, true);
    ChkFile gameOrder = file;
    for (ChkTexture& t : file.textures)
        t.mirroredWord = true;
    const Bytes game = writeChk(file);
    EXPECT_EQ(imported(game, conversionOf(game)), writeChk(gameOrder));
}

// Every texture replaced by a picture of its own size and level count:
// pictures of few colours read back exactly at every depth and in every
// layout, and the relocation table, the pointers and the other textures
// follow the rasters that moved.
TEST(StoriesImport, EditedTexturesReadBackInEveryLayout)
{
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        const Bytes game = writeChk(layout.file);
        Tex original;
        load(original, game);
        // Replace the first texture of each name; the rest stay.
        std::vector<TxdTexture> edits;
        std::vector<std::string> seen;
        for (const StoriesTexture& t : original) {
            if (std::find(seen.begin(), seen.end(), t.name.c_str()) != seen.end())
                continue;
            seen.push_back(t.name.c_str());
            edits.push_back(txdTexture(t.name.c_str(), t.width, t.height, t.mipSizes.count, 12, unsigned(seen.size())));
        }
        const Bytes out = imported(game, txdInput(txdBytes(edits)));
        Tex back;
        load(back, out);
        ASSERT_EQ(back.count, original.count);
        std::vector<std::string> checked;
        for (unsigned i = 0; i < back.count; ++i) {
            const StoriesTexture& t = back.data[i];
            const StoriesTexture& before = original.data[i];
            SCOPED_TRACE(t.name.c_str());
            ASSERT_EQ(t.width, before.width);
            ASSERT_EQ(t.height, before.height);
            ASSERT_EQ(t.mipSizes.count, before.mipSizes.count);
            const bool edited = std::find(checked.begin(), checked.end(), t.name.c_str()) == checked.end();
            checked.push_back(t.name.c_str());
            for (unsigned level = 0; level < t.mipSizes.count; ++level) {
                if (!edited) {
                    EXPECT_EQ(levelBytes(t, level), levelBytes(before, level)) << "level " << level;
                    continue;
                }
                const TxdTexture* edit = nullptr;
                for (const TxdTexture& e : edits)
                    if (e.name == t.name.c_str())
                        edit = &e;
                ASSERT_TRUE(edit);
                EXPECT_EQ(levelBytes(t, level), edit->levels[level]) << "level " << level;
            }
        }
    }
}

// Colours that the palette can't hold are quantised, and the file's other
// textures keep their pixels.
TEST(StoriesImport, PicturesWithMoreColoursAreQuantised)
{
    for (ChkRecord record : {ChkRecord::ps2Long, ChkRecord::psp}) {
        SCOPED_TRACE(record == ChkRecord::psp ? "psp" : "ps2");
        const Bytes game = writeChk(fileOf(record, true));
        const TxdTexture sign = txdTexture("sign", 32, 16, 3, 0, 1), grass = txdTexture("grass", 32, 32, 2, 0, 2);
        Tex back;
        load(back, imported(game, txdInput(txdBytes({sign, grass}))));
        EXPECT_GT(psnr(levelBytes(*find(back, "sign"), 0), sign.levels[0]), 30.0);  // 256 colours
        EXPECT_GT(psnr(levelBytes(*find(back, "grass"), 0), grass.levels[0]), 22.0); // 16 colours
    }
}

// A new size gets the full chain the layout holds; the textures stored after
// it move and still read back.
TEST(StoriesImport, ANewSizeGetsItsChain)
{
    struct Case {
        ChkRecord record;
        unsigned width, height, levels; // what reads back
    } cases[] = {
        // The chain ends where the shorter side would reach 0.
        {ChkRecord::ps2Short, 64, 128, 7},
        {ChkRecord::ps2Long, 8, 8, 4},
        {ChkRecord::psp, 64, 128, 7},
        // Tiled PSP levels under 8 rows fit only one tile wide: 128 x 4
        // 8-bit is 8 tiles wide, so the chain of 256 x 8 stops after level 0.
        {ChkRecord::psp, 256, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ChkFile file = fileOf(c.record, true);
        const Bytes game = writeChk(file);
        Tex original;
        load(original, game);
        const TxdTexture sign = txdTexture("sign", c.width, c.height, 1, 16, 4);
        Tex back;
        load(back, imported(game, txdInput(txdBytes({sign}))));
        const StoriesTexture& t = *find(back, "sign");
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        EXPECT_EQ(t.mipSizes.count, c.levels);
        EXPECT_EQ(levelBytes(t, 0), sign.levels[0]);
        for (unsigned i = 1; i < back.count; ++i) {
            SCOPED_TRACE(back.data[i].name.c_str());
            ASSERT_EQ(back.data[i].raster.count, original.data[i].raster.count);
            EXPECT_EQ(std::memcmp(back.data[i].raster.bytes(), original.data[i].raster.bytes(),
                                  original.data[i].raster.count),
                      0);
        }
    }
}

TEST(StoriesImport, SizesAStoriesRasterCantHaveFail)
{
    const Bytes ps2 = writeChk(fileOf(ChkRecord::ps2Short, false));
    const Bytes psp = writeChk(fileOf(ChkRecord::psp, true));
    EXPECT_EQ(failureOf([&] { imported(ps2, txdInput(txdBytes({txdTexture("brick", 48, 32, 1, 4, 1)}))); }),
              "the texture brick is 48 x 32 pixels: Stories rasters have sides that are powers of two");
    EXPECT_EQ(failureOf([&] { imported(psp, txdInput(txdBytes({txdTexture("brick", 2048, 4, 1, 4, 1)}))); }),
              "the texture brick is 2048 x 4 pixels: Stories PSP rasters have sides of at most 1024");
    // A tiled 4-bit level of 4 rows is 32 tiles wide: no level fits.
    EXPECT_EQ(failureOf([&] { imported(psp, txdInput(txdBytes({txdTexture("grass", 1024, 4, 1, 4, 1)}))); }),
              "the texture grass is 1024 x 4 pixels, which a Stories PSP raster of 4 bits can't tile");
}

// A flag word's six-bit side fields may hold 32 or more; the reader takes
// them modulo 32, and so must the writer (it shifted by 36 once).
TEST(StoriesImport, SideFieldsOfThirtyTwoOrMoreAreTakenAsTheReaderTakesThem)
{
    ChkFile file = fileOf(ChkRecord::ps2Short, false);
    ChkTexture& brick = file.textures[2];
    brick.swizzleMask = 0;
    brick.rasterInfo = (32u + brick.widthBits) | brick.heightBits << 6 | 32u << 12 | 1u << 20;
    const Bytes game = writeChk(file);
    const Bytes txd = txdBytes({txdTexture("brick", brick.width(), brick.height(), 1, 0, 9)});
    std::vector<WrittenTexture> written;
    Tex tex;
    load(tex, imported(game, txdInput(txd), &written));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written[0].changed);
    EXPECT_EQ(tex.data[2].width, brick.width());
}

// A damaged relocation table may list a field that holds no pointer, or one
// that straddles a pointer field. Moving it once overwrote the file's tag, a
// flag word moved made a raster larger than its bytes, and a word one byte
// into a texture record sent its raster pointer past the end of the file:
// such fields stay, and everything still reads back.
TEST(StoriesImport, ATableEntryNamingAFieldThatHoldsNoPointerMovesNothing)
{
    ChkLayout layout;
    const Bytes valid = writeChk(fileOf(ChkRecord::ps2Short, true), &layout);
    Tex original;
    load(original, valid);
    const struct {
        const char* name;
        uint32_t field;
    } cases[] = {
        {"the file's tag", 1},
        {"a flag word", layout.rasterRecords[0] + 4},
        {"a name", layout.records[1] + 16},
        {"a word across a raster pointer", layout.records[0] + 1},
        {"a word across a data pointer and a flag word", layout.rasterRecords[1] + 2},
        {"pixels stored after the replaced raster", layout.rasterData[3]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes game = valid;
        storeLE32(game.data() + layout.relocationTable, c.field);
        // A larger brick moves everything stored after it.
        const Bytes out = imported(game, txdInput(txdBytes({txdTexture("brick", 32, 32, 1, 0, 4)})));
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Bytes(game.begin(), game.begin() + 4));
        Tex tex;
        const std::string failure = failureOf([&] { load(tex, out); });
        EXPECT_EQ(failure, "<no failure>");
        if (failure != "<no failure>" || tex.count != original.count)
            continue;
        EXPECT_EQ(find(tex, "brick")->width, 32);
        for (unsigned i : {0u, 1u, 3u}) {
            EXPECT_STREQ(tex.data[i].name.c_str(), original.data[i].name.c_str());
            EXPECT_EQ(levelBytes(tex.data[i], 0), levelBytes(original.data[i], 0)) << i;
        }
    }
}

// Damage that a file written back would not keep is refused, naming it. A
// raster may begin on a record (a raster reaches only up to the next thing
// that starts after it): a new raster there once overwrote the texture
// record, whose raster pointer then named an offset past the end. A table
// that runs past the end of the file is none to the reader, but the grown
// file held it, and it cut a raster short.
TEST(StoriesImport, DamageAWrittenFileWouldNotKeepIsRefused)
{
    ChkLayout layout;
    const Bytes valid = writeChk(fileOf(ChkRecord::ps2Short, false), &layout);
    const std::string brick = std::to_string(layout.records[2]);
    const uint32_t table = layout.rasterData[0] + 16, entries = uint32_t((valid.size() - table) / 4 + 1);
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> words; // offset, value
        std::string message;
    } cases[] = {
        {"brick's raster: a 2 x 2 32-bit one stored in its own texture record",
         {{layout.rasterRecords[2], layout.records[2]}, {layout.rasterRecords[2] + 4, 1 | 1 << 6 | 32 << 12 | 1 << 20}},
         "this Stories tex file is damaged: the texture record of brick at offset " + brick +
             " overlaps the raster data of brick at offset " + brick + ", so it can't be written back"},
        {"a table inside sign's raster, one entry longer than the file",
         {{16, table}, {20, entries}},
         "this Stories tex file is damaged: its header names a relocation table of " + std::to_string(entries) +
             " entries at offset " + std::to_string(table) +
             ", past the end of the file, which the file written back would hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes game = valid;
        for (const auto& word : c.words)
            storeLE32(game.data() + word.first, word.second);
        Tex tex;
        EXPECT_EQ(failureOf([&] { load(tex, game); }), "<no failure>");
        // A larger brick moves everything stored after it.
        EXPECT_EQ(failureOf([&] { imported(game, txdInput(txdBytes({txdTexture("brick", 32, 32, 1, 0, 4)}))); }),
                  c.message);
    }
}

// A standalone PS2 file padded to whole 2048-byte sectors past its logical
// end (header offset 8) stays padded when a raster grows.
TEST(StoriesImport, SectorPaddingIsKept)
{
    Bytes game = writeChk(fileOf(ChkRecord::ps2Long, true));
    ASSERT_EQ(loadLE32(&game[8]), game.size());
    game.resize((game.size() / 2048 + 1) * 2048, 0);
    EXPECT_EQ(imported(game, conversionOf(game)), game);

    const TxdTexture brick = txdTexture("brick", 64, 64, 1, 12, 3);
    const Bytes out = imported(game, txdInput(txdBytes({brick})));
    EXPECT_EQ(out.size() % 2048, 0u);
    EXPECT_GT(out.size(), game.size());
    EXPECT_LT(loadLE32(&out[8]), out.size());
    Tex back;
    load(back, out);
    EXPECT_EQ(levelBytes(*find(back, "brick"), 0), brick.levels[0]);
}

// Retail Vice City Stories files put the raster data first, then the texture
// and raster records, then the relocation table: a grown raster moves all of
// them, and every pointer, the table and the header follow. Built by hand,
// as the test writer puts records first.
TEST(StoriesImport, RecordsAfterTheDataMoveWithIt)
{
    Bytes game(300, 0);
    auto put32 = [&game](size_t at, uint32_t v) { storeLE32(&game[at], v); };
    game[0] = 'x', game[1] = 'e', game[2] = 't';
    put32(8, 300);  // end of the file
    put32(12, 272); // end of the data
    put32(16, 272); // relocation table
    put32(20, 7);
    game[32] = 6, game[33] = 0x86;
    put32(40, 184), put32(44, 184); // the ring: one record, linked at its offset 8
    // 80: a 16 x 4 4-bit raster, one level, then its 16 colours.
    for (unsigned i = 0; i < 32; ++i)
        game[80 + i] = static_cast<uint8_t>(i * 7);
    for (unsigned i = 0; i < 16; ++i)
        game[112 + 4 * i] = uint8_t(i * 16), game[112 + 4 * i + 3] = 128;
    // 176: the texture record.
    put32(176, 256), put32(180, 32), put32(184, 40), put32(188, 40);
    std::memcpy(&game[192], "door", 4);
    // 256: the 16-byte raster record: row bytes and format, data, flag word.
    put32(256 + 4, 8 | 0x45 << 16);
    put32(256 + 8, 80);
    put32(256 + 12, 4 | 2 << 6 | 4 << 12 | 1 << 20);
    const uint32_t table[] = {40, 44, 176, 180, 184, 188, 264};
    for (unsigned i = 0; i < 7; ++i)
        put32(272 + 4 * i, table[i]);
    Tex original;
    load(original, game);
    ASSERT_EQ(original.count, 1u);
    EXPECT_EQ(imported(game, conversionOf(game)), game);

    const TxdTexture door = txdTexture("door", 32, 32, 6, 12, 5);
    const Bytes out = imported(game, txdInput(txdBytes({door})));
    // 32 x 32 at 4 bits in 5 levels (1 x 1 would be half a byte) and the
    // palette: 746 bytes where 96 were, padded to keep 16-byte boundaries.
    const uint32_t shift = 746 - 96 + 6;
    EXPECT_EQ(loadLE32(&out[8]), 300 + shift);
    EXPECT_EQ(loadLE32(&out[16]), 272 + shift);
    EXPECT_EQ(loadLE32(&out[40]), 184 + shift);
    EXPECT_EQ(loadLE32(&out[176 + shift]), 256 + shift);
    EXPECT_EQ(loadLE32(&out[256 + shift + 8]), 80u);
    EXPECT_EQ(loadLE32(&out[272 + shift + 16]), 176 + shift + 8);
    Tex back;
    load(back, out);
    ASSERT_EQ(back.count, 1u);
    EXPECT_EQ(back.data[0].width, 32);
    EXPECT_EQ(back.data[0].mipSizes.count, 5u);
    EXPECT_EQ(levelBytes(back.data[0], 0), door.levels[0]);
}

// A damaged table may list a field inside a raster. When a shorter raster
// replaces it, the field stays inside the new one: kept at its place, past
// the new end, it once named the flag word of the raster record behind, so
// the table no longer decided the layout and the file was read as one of
// 8-byte records. Built by hand: the raster record follows the data.
TEST(StoriesImport, AFieldListedInAShorterRasterStaysInIt)
{
    Bytes game(304, 0);
    auto put32 = [&game](size_t at, uint32_t v) { storeLE32(&game[at], v); };
    game[0] = 'x', game[1] = 'e', game[2] = 't';
    put32(16, 272); // relocation table
    put32(20, 8);
    game[32] = 6, game[33] = 0; // sub-type 0: the 8-byte record, unless the table tells
    put32(40, 200), put32(44, 200);
    // 80: a 16 x 4 4-bit raster, then its 16 colours: 96 bytes.
    for (unsigned i = 0; i < 16; ++i)
        game[112 + 4 * i + 3] = 128;
    // 176: the 16-byte raster record. Its first two words read as a
    // plausible 8-byte record too.
    put32(176, 96);
    put32(176 + 4, 8 | 0x45 << 16);
    put32(176 + 8, 80);
    put32(176 + 12, 4 | 2 << 6 | 4 << 12 | 1 << 20);
    // 192: the texture record.
    put32(192, 176), put32(196, 32), put32(200, 40), put32(204, 40);
    std::memcpy(&game[208], "door", 4);
    // The table lists 172, inside the raster, beside the pointers.
    const uint32_t table[] = {40, 44, 172, 184, 192, 196, 200, 204};
    for (unsigned i = 0; i < 8; ++i)
        put32(272 + 4 * i, table[i]);
    Tex original;
    load(original, game);
    ASSERT_EQ(original.data[0].width, 16);

    // 8 x 2 at 4 bits in 2 levels and the palette: 74 bytes, padded to 80,
    // where 96 were.
    const Bytes out = imported(game, txdInput(txdBytes({txdTexture("door", 8, 2, 1, 4, 1)})));
    ASSERT_EQ(out.size(), game.size() - 16);
    EXPECT_LT(loadLE32(&out[256 + 8]), 160u); // the entry that listed 172, in the table moved to 256
    Tex back;
    ASSERT_EQ(failureOf([&] { load(back, out); }), "<no failure>");
    EXPECT_EQ(back.data[0].width, 8);
}

// Textures that share a raster each expand it, and the reader bounds the
// whole by the file's size: a file that shrank around a shared raster once
// passed that bound and no longer read. It is refused; one that keeps the
// bound is written.
TEST(StoriesImport, SharedRastersKeepTheReadersBound)
{
    ChkFile file;
    file.textures.push_back(trueColourTexture("big", 5, 5, false, 1));
    file.textures.push_back(palettisedTexture("a", 6, 6, 4, 1, 0, 2));
    file.textures.push_back(palettisedTexture("b", 6, 6, 4, 1, 0, 3));
    file.textures.back().rawData = Bytes(16, 0); // b's own bytes, which it leaves for a's below
    ChkLayout layout;
    Bytes game = writeChk(file, &layout);
    storeLE32(game.data() + layout.rasterRecords[2], layout.rasterData[1]);
    // Twice 64 x 64 pixels of 4 bytes from 2 KiB: 32 KiB.
    Tex tex;
    load(tex, imported(game, txdInput(txdBytes({txdTexture("big", 32, 32, 1, 0, 4)}))));
    EXPECT_EQ(tex.count, 3u);
    // big's 4 KiB become 16 bytes (1 x 1, padded to keep 16-byte boundaries).
    EXPECT_EQ(failureOf([&] { imported(game, txdInput(txdBytes({txdTexture("big", 1, 1, 1, 0, 4)}))); }),
              "the textures of this Stories tex file share their pixel data: written back in " +
                  std::to_string(game.size() - 4096 + 16) +
                  " bytes, they would expand to more than 8 times its size, which its reader refuses; give the new "
                  "pictures more pixels");
}

// The textures are laid out on the pool's threads: many at once (quantised,
// new sizes with their chains, 32-bit) give the bytes one thread gives, and
// of several that fail, the first texture's failure is the one told.
TEST(StoriesImport, TheFileIsTheSameOnOneThreadAndOnMany)
{
    for (ChkRecord record : {ChkRecord::ps2Short, ChkRecord::ps2Long, ChkRecord::psp}) {
        SCOPED_TRACE(record == ChkRecord::psp ? "psp" : record == ChkRecord::ps2Long ? "ps2 16-byte" : "ps2 8-byte");
        ChkFile file;
        file.record = record;
        file.relocationTable = true;
        std::vector<TxdTexture> edits;
        for (unsigned i = 0; i < 12; ++i) {
            const std::string name = "t" + std::to_string(i);
            if (i % 4 == 3)
                file.textures.push_back(trueColourTexture(name, 4, 5, record != ChkRecord::psp, i, false, 2, record));
            else
                file.textures.push_back(palettisedTexture(name, 5, 4, i % 2 ? 4 : 8, 3,
                                                          record == ChkRecord::psp ? 0 : 0x3, i, record));
            // Every third keeps its size; the others get a new one.
            const unsigned side = i % 3 == 0 ? 0 : 16u << (i % 3);
            if (i != 5)
                edits.push_back(i % 3 == 0 ? txdTexture(name, i % 4 == 3 ? 16 : 32, i % 4 == 3 ? 32 : 16, 2, 0, i)
                                           : txdTexture(name, side, side / 2, 1, 0, i));
        }
        const Bytes game = writeChk(file);
        const TxdInput txd = txdInput(txdBytes(edits));
        Bytes alone;
        {
            WorkThreads::OneThreadScope oneThread;
            alone = imported(game, txd);
        }
        EXPECT_EQ(imported(game, txd), alone);

        std::vector<TxdTexture> failing = edits;
        failing[4] = txdTexture("t4", 48, 32, 1, 0, 1);
        failing[9] = txdTexture("t10", 2048, 8, 1, 0, 1);
        const TxdInput bad = txdInput(txdBytes(failing));
        const std::string first = "the texture t4 is 48 x 32 pixels: Stories rasters have sides that are powers of two";
        {
            WorkThreads::OneThreadScope oneThread;
            EXPECT_EQ(failureOf([&] { imported(game, bad); }), first);
        }
        EXPECT_EQ(failureOf([&] { imported(game, bad); }), first);
    }
}
