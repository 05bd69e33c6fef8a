// The TXD file byte for byte, its chunk sizes, the reader that reads it back,
// and the atomic write that never destroys an existing file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rw/TextureDictionary.h"
#include "tests/support/Files.h"
#include "tests/support/Failure.h"

using namespace korvel_test;

namespace {

// Builds small dictionaries in memory, mostly with fillTexture, turns them into byte vectors with
// written, and checks fixed offsets, read-back fields or failure texts. A chunk header takes 12
// bytes (id, payload size, version stamp), so the first texture's chunk starts at 28, after the
// dictionary header, the struct header and the 4-byte count. Its struct payload starts at 52, the
// base that the layout tests add their offsets to. Entries must exist before they are filled, so
// allocate comes first. The last test goes through a file stream instead, where the target changes
// on commit.
class TestDictionary : public RsTextureDictionary<StoriesTexture> {};
// Mh2Texture rasters hold 128 bytes ahead of their levels, which the writer has to skip;
// StoriesTexture rasters begin directly with level 0.
class PrefixedDictionary : public RsTextureDictionary<Mh2Texture> {};

// A texture whose levels hold the byte values 0, 1, 2, ... in turn.
template <class T>
void fillTexture(T& texture, const char* name, uint16_t width, uint16_t height, uint8_t dxt, uint8_t alpha,
                 const std::vector<unsigned>& levels, unsigned prefix = 0)
{
    texture.name = name;
    texture.width = width;
    texture.height = height;
    texture.dxtVersion = dxt;
    texture.hasAlpha = alpha;
    texture.mipSizes.resize(static_cast<unsigned>(levels.size()));
    // The raster is the prefix followed by the levels end to end, so a level starts at the prefix
    // plus the sizes before it. Levels {32, 8} without a prefix give a total of 40, with level 1
    // at 32.
    unsigned total = prefix;
    for (size_t i = 0; i < levels.size(); ++i) {
        texture.mipSizes.data[i] = levels[i];
        total += levels[i];
    }
    texture.raster.resize(total);
    // The pattern runs on across level boundaries instead of restarting. Steps of 7 take 256 bytes
    // to repeat: byte 1 is 7, and byte 37 is 259 - 256 = 3. A level copied from a slightly wrong
    // offset therefore shows, and 0xEE marks a prefix byte.
    for (unsigned i = 0; i < total; ++i)
        texture.raster.data[i] = static_cast<char>(i < prefix ? 0xEE : (i - prefix) * 7);
}

template <class D>
Bytes written(D& dictionary)
{
    // The buffer has room for 16 MiB, but tell() gives the bytes written so far, so the copy
    // leaves out the unused rest.
    BufferStream out(1 << 24);
    dictionary.writeTxd(out);
    return Bytes(out.bytes(), out.bytes() + out.tell());
}

} // namespace

TEST(TxdWriter, EmptyDictionaryIsFortyBytes)
{
    TestDictionary empty;
    Bytes bytes = written(empty);
    Bytes expected;
    // Ten words make three chunks: the dictionary (22) with 28 payload bytes, a struct (1) holding
    // the 4-byte count of 0, and an empty extension (3). The 28 is 12 + 4 for the struct and 12
    // for the extension; the dictionary's own header brings the file to 40.
    for (uint32_t word : {22u, 28u, 0x1803FFFFu, 1u, 4u, 0x1803FFFFu, 0u, 3u, 0u, 0x1803FFFFu})
        putU32(expected, word);
    EXPECT_EQ(bytes, expected);
}

TEST(TxdWriter, UncompressedTextureLayout)
{
    TestDictionary dictionary;
    dictionary.allocate(1, nullptr);
    fillTexture(dictionary.data[0], "wall", 64, 32, 0, 0, {8192});
    Bytes bytes = written(dictionary);
    // The sizes nest, each leaving out its own 12-byte header. The struct holds 8284 bytes; two
    // headers, its own and the extension's, make the native's payload 8308. The native then takes
    // 8320, and with 16 bytes of count struct and a 12-byte closing extension the dictionary
    // payload is 8348.
    ASSERT_EQ(bytes.size(), 8360u);
    EXPECT_EQ(getU32(bytes, 4), 8348u);     // dictionary payload
    EXPECT_EQ(getU32(bytes, 24), 1u);       // texture count
    EXPECT_EQ(getU32(bytes, 28), 21u);      // texture native
    EXPECT_EQ(getU32(bytes, 32), 8308u);    // its payload
    EXPECT_EQ(getU32(bytes, 40), 1u);       // struct
    EXPECT_EQ(getU32(bytes, 44), 8284u);    // 88 + 4 + 8192
    const size_t header = 52;
    EXPECT_EQ(getU32(bytes, header + 0), 9u);
    EXPECT_EQ(getU32(bytes, header + 4), 0x1106u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[header + 8])), "wall");
    EXPECT_EQ(getU32(bytes, header + 72), 0x0600u);
    EXPECT_EQ(getU32(bytes, header + 76), 22u);
    // Width and height are 16-bit little-endian fields, put together from two bytes; the shift
    // binds tighter than the or.
    EXPECT_EQ(bytes[header + 80] | bytes[header + 81] << 8, 64);
    EXPECT_EQ(bytes[header + 82] | bytes[header + 83] << 8, 32);
    EXPECT_EQ(bytes[header + 84], 32);
    EXPECT_EQ(bytes[header + 85], 1);
    EXPECT_EQ(bytes[header + 86], 4);
    EXPECT_EQ(bytes[header + 87], 0);
    // Each level is preceded by its own 32-bit size, so the pixels start at 92. Byte 93 is then
    // the second pattern byte, 7, which would differ if the size word were missing.
    EXPECT_EQ(getU32(bytes, header + 88), 8192u);
    EXPECT_EQ(bytes[header + 93], 7);       // second pixel byte
    // The native's struct ends at 52 + 8284 = 8336. The 12 bytes from there to 8348 are an empty
    // extension, and the chunk checked here fills the final 12 bytes of the 8360.
    EXPECT_EQ(getU32(bytes, 8348), 3u);     // the texture's extension chunk
    EXPECT_EQ(getU32(bytes, 8352), 0u);
}

TEST(TxdWriter, FormatFieldsByKind)
{
    struct Case {
        uint8_t dxt, alpha;
        std::vector<unsigned> levels;
        uint32_t rasterFormat;
        const char* d3d; // four bytes, or nullptr for the numeric code below
        uint32_t d3dCode;
        uint8_t depth, flags;
    };
    // The format has 0x8000 set in the rows with more than one level. In the flags, 1 stands for
    // alpha and 8 for DXT compression, so DXT3 with alpha has 9. Just the header is compared, so
    // the level sizes need not suit the 8 x 8 sides.
    const std::vector<Case> cases = {
        {0, 0, {8192}, 0x0600, nullptr, 22, 32, 0},
        {0, 1, {64, 16, 4, 4, 4, 4, 4}, 0x8500, nullptr, 21, 32, 1},
        {1, 0, {32, 8}, 0x8200, "DXT1", 0, 16, 8},
        {3, 1, {64}, 0x0300, "DXT3", 0, 16, 9},
        {5, 1, {64}, 0x0300, "DXT5", 0, 16, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dxt " << int(c.dxt) << " alpha " << int(c.alpha));
        TestDictionary dictionary;
        dictionary.allocate(1, nullptr);
        fillTexture(dictionary.data[0], "t", 8, 8, c.dxt, c.alpha, c.levels);
        Bytes bytes = written(dictionary);
        const size_t header = 52;
        EXPECT_EQ(getU32(bytes, header + 72), c.rasterFormat);
        // A DXT texture stores its four-character code in the field that otherwise holds a number.
        // The characters have no terminator, hence the explicit length of 4.
        if (c.d3d)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[header + 76]), 4), c.d3d);
        else
            EXPECT_EQ(getU32(bytes, header + 76), c.d3dCode);
        EXPECT_EQ(bytes[header + 84], c.depth);
        EXPECT_EQ(bytes[header + 85], c.levels.size());
        EXPECT_EQ(bytes[header + 87], c.flags);
    }
}

TEST(TxdWriter, NamesFillTheNameAndMaskArea)
{
    struct Case {
        size_t length;
        size_t stored;
    };
    // The 64 bytes from header + 8 up to the raster format at 72 take the name. 31 characters fit
    // the first half with a terminator, 40 run on into the mask half, and 70 are cut to 63 so that
    // the last byte stays zero.
    for (Case c : {Case{31, 31}, Case{40, 40}, Case{70, 63}}) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'n');
        TestDictionary dictionary;
        dictionary.allocate(1, nullptr);
        fillTexture(dictionary.data[0], name.c_str(), 4, 4, 0, 0, {64});
        Bytes bytes = written(dictionary);
        const size_t area = 52 + 8;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[area])), std::string(c.stored, 'n'));
        // The rest must be zero, so no stale buffer bytes get into the file.
        for (size_t i = c.stored; i < 64; ++i)
            EXPECT_EQ(bytes[area + i], 0) << i;
    }
}

TEST(TxdWriter, TwoHundredFiftySixLevelsWrapTheCount)
{
    TestDictionary dictionary;
    dictionary.allocate(1, nullptr);
    fillTexture(dictionary.data[0], "many", 4, 4, 0, 1, std::vector<unsigned>(256, 4));
    Bytes bytes = written(dictionary);
    // The count field is one byte, so 256 is stored as 0. The 0x8000 bit is still set in the
    // raster format, so it cannot be derived from the wrapped byte.
    EXPECT_EQ(bytes[52 + 85], 0);
    EXPECT_EQ(getU32(bytes, 52 + 72), 0x8500u);
}

TEST(TxdWriter, SectionSizeEqualsBytesWritten)
{
    RwTextureNativeSection native;
    native.name = "size";
    native.width = native.height = 16;
    native.dxtVersion = 1;
    native.hasAlpha = 0;
    native.levels.resize(3);
    native.levels.data[0].resize(128);
    native.levels.data[1].resize(32);
    // An empty level still costs its 4-byte size word, which is the third 4 in the sum below.
    native.levels.data[2].resize(0);
    BufferStream out(4096);
    native.writeSection(out);
    EXPECT_EQ(native.sectionSize(), out.tell());
    // 88 is the fixed header, each level adds 4 plus its bytes, and 24 is two chunk headers, the
    // struct's and the extension's: 284 in total. Sizes stand ahead of the payload they count, so
    // a wrong one would misplace the chunks after it.
    EXPECT_EQ(native.dataSize(), 88u + 4 + 128 + 4 + 32 + 4 + 24);
}

TEST(TxdWriter, ManhuntTexturesStartAfterTheDdsHeader)
{
    PrefixedDictionary dictionary;
    dictionary.allocate(1, nullptr);
    fillTexture(dictionary.data[0], "dds", 4, 4, 1, 0, {8}, 128);
    Bytes bytes = written(dictionary);
    EXPECT_EQ(getU32(bytes, 52 + 88), 8u);
    EXPECT_EQ(bytes[52 + 92], 0);  // level byte 0, not the 0xEE header
    EXPECT_EQ(bytes[52 + 93], 7);
}

TEST(TxdWriter, RasterShorterThanItsLevelsFails)
{
    TestDictionary dictionary;
    dictionary.allocate(1, nullptr);
    fillTexture(dictionary.data[0], "short", 4, 4, 0, 0, {64});
    // The raster was sized for 64 bytes; raising the level size afterwards makes the copy ask for
    // one byte too many.
    dictionary.data[0].mipSizes.data[0] = 65;
    EXPECT_EQ(failureOf([&] { written(dictionary); }),
              "going outside of buffer, unable to copy 65 bytes from 64 bytes position 0");
}

TEST(TxdReader, ReadsBackWhatTheWriterWrote)
{
    TestDictionary dictionary;
    dictionary.allocate(3, nullptr);
    fillTexture(dictionary.data[0], "rgba", 8, 4, 0, 1, {128, 32, 8});
    fillTexture(dictionary.data[1], "dxt1", 16, 16, 1, 0, {128, 32, 8, 8, 8});
    // 45 characters spill into the mask half, so the reader has to join both halves to return the
    // whole name.
    fillTexture(dictionary.data[2], std::string(45, 'L').c_str(), 4, 4, 5, 1, {16});
    Bytes bytes = written(dictionary);

    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    RwTextureDictionarySection section;
    readTxd(in, section);
    ASSERT_EQ(section.count, 3u);
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const StoriesTexture& source = dictionary.data[i];
        const RwTextureNativeSection& native = section.data[i];
        EXPECT_EQ(native.name, source.name);
        EXPECT_EQ(native.width, source.width);
        EXPECT_EQ(native.height, source.height);
        EXPECT_EQ(native.dxtVersion, source.dxtVersion);
        EXPECT_EQ(native.hasAlpha, source.hasAlpha);
        EXPECT_EQ(native.filterFlags, 0x1106u);
        // The counts and sizes are asserted, not just expected, because the loop and memcmp below
        // index by them.
        ASSERT_EQ(native.levels.count, source.mipSizes.count);
        unsigned offset = 0;
        for (unsigned level = 0; level < native.levels.count; ++level) {
            ASSERT_EQ(native.levels.data[level].count, source.mipSizes.data[level]);
            EXPECT_EQ(0, std::memcmp(native.levels.data[level].data, source.raster.data + offset,
                                     source.mipSizes.data[level]));
            offset += source.mipSizes.data[level];
        }
    }
    // Written again from what was read, the bytes are the same.
    BufferStream again(1 << 20);
    // This also covers stored fields that are not compared one by one above.
    section.writeSection(again);
    EXPECT_EQ(Bytes(again.bytes(), again.bytes() + again.tell()), bytes);
}

TEST(TxdReader, MalformedFilesFailWithAMessage)
{
    TestDictionary dictionary;
    dictionary.allocate(1, nullptr);
    fillTexture(dictionary.data[0], "t", 4, 4, 0, 0, {64});
    const Bytes good = written(dictionary);

    // Every truncation fails cleanly (an empty file is an empty dictionary).
    for (size_t n = 1; n < good.size(); ++n) {
        BufferStream in(static_cast<unsigned>(n), good.data());
        RwTextureDictionarySection section;
        EXPECT_NE(failureOf([&] { readTxd(in, section); }), "<no failure>") << n;
    }
    struct Corruption {
        size_t offset;
        uint32_t value;
        const char* message;
    };
    // The good file has 232 bytes. Offset 0 is the dictionary id, 24 the texture count, 32 the
    // native's payload size, 52 the platform and 140 the first level's size. After the count, 232
    // - 28 = 204 bytes remain, the figure in the third message.
    const Corruption corruptions[] = {
        {0, 7, "not a valide TXD format"},
        {32, 0xFFFFFF00u, "malformed RenderWare chunk: chunk at position 28 declares 4294967040 bytes, more than its "
                          "parent holds"},
        {24, 0x1000u, "malformed RenderWare chunk: 4096 elements cannot fit in 204 bytes"},
        {52, 13, "the texture t (texture native at position 28) is for the unknown platform 13, raster format 0x600"},
        {52 + 88, 1000, "texture native at position 28 has a level of 1000 bytes, more than its struct holds"},
    };
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.offset);
        Bytes bad = good;
        // Values go in little-endian, lowest byte first, replacing a whole word.
        bad[c.offset] = static_cast<uint8_t>(c.value);
        bad[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
        bad[c.offset + 2] = static_cast<uint8_t>(c.value >> 16);
        bad[c.offset + 3] = static_cast<uint8_t>(c.value >> 24);
        BufferStream in(static_cast<unsigned>(bad.size()), bad.data());
        RwTextureDictionarySection section;
        EXPECT_EQ(failureOf([&] { readTxd(in, section); }), c.message);
    }
}

TEST(TxdFile, WriteReplacesAtomically)
{
    TempDir dir;
    std::string target = dir.file("hud.txd");
    writeFile(target, Bytes{'g', 'o', 'o', 'd'});

    // Written as a conversion writes: into a temporary file that replaces the
    // target on commit.
    auto writeInto = [&](TestDictionary& dictionary) {
        // The stream lives inside the lambda. If writeTxd throws, commit is skipped and the stream
        // is destroyed on the way out, before the target and the directory are checked.
        RsFileOutStream out{RsString(target.c_str())};
        dictionary.writeTxd(out);
        out.commit();
    };
    TestDictionary broken;
    broken.name = "hud";
    broken.allocate(1, nullptr);
    fillTexture(broken.data[0], "t", 4, 4, 0, 0, {64});
    // The 64-byte raster cannot supply 1000 bytes, so the failure comes midway, after output has
    // begun.
    broken.data[0].mipSizes.data[0] = 1000;
    EXPECT_NE(failureOf([&] { writeInto(broken); }), "<no failure>");
    EXPECT_EQ(readFile(target), (Bytes{'g', 'o', 'o', 'd'}));
    // The listing shows that the abandoned temporary file is gone as well.
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"hud.txd"});

    TestDictionary good;
    good.name = "hud";
    writeInto(good);
    // Nothing was allocated, so this is the 40-byte empty dictionary.
    EXPECT_EQ(readFile(target).size(), 40u);
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"hud.txd"});
    // Writing the same dictionary twice gives the same bytes.
    Bytes first = readFile(target);
    writeInto(good);
    EXPECT_EQ(readFile(target), first);
}
