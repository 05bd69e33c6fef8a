// The Manhunt 2 reader on dictionaries made by the test writer: textures of
// every kind with their mip chains, records in any order, plain and compressed
// files, and the failures of damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "tests/support/Mh2Load.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/ZlibReference.h"

using namespace korvel_test;

namespace {

// Overwrites four bytes in place, lowest byte first, the order the reader expects: 0xFFFFFFF0
// becomes F0 FF FF FF. It neither grows the buffer nor checks its end, so at + 4 must not exceed
// the size of b.
void storeU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Converts a loaded dictionary to TXD bytes so that two loads can be compared byte for byte.
Bytes txdOf(Tcdt& tcdt)
{
    // The stream gets a fixed 16 MiB, far more than these dictionaries need. Only the part up to
    // the write position is returned, as the rest of the buffer is not output.
    BufferStream out(16u << 20);
    tcdt.writeTxd(out);
    return Bytes(out.bytes(), out.bytes() + out.tell());
}

// One 32-bit, two DXT1 and two DXT5 textures, with square, wide, tall and smaller-than-a-block
// sizes. The record orders used by the tests are permutations of 0 to 4, so adding or removing a
// texture means changing them too.
std::vector<Mh2TextureSource> mixedTextures()
{
    return {
        makeMh2Texture("rgba_64x32", 64, 32, Mh2Format::bgra32, 3, 1),
        makeMh2Texture("dxt1_256", 256, 256, Mh2Format::dxt1, fullMipCount(256, 256), 2),
        makeMh2Texture("dxt5_128x64", 128, 64, Mh2Format::dxt5, fullMipCount(128, 64), 3),
        makeMh2Texture("dxt1_16x128", 16, 128, Mh2Format::dxt1, fullMipCount(16, 128), 4),
        makeMh2Texture("dxt5_tiny", 2, 2, Mh2Format::dxt5, 1, 5),
    };
}

// Every texture as written: name, size, kind, level sizes and the raster
// (DDS header, then the levels).
void expectTextures(const Tcdt& tcdt, const std::vector<Mh2TextureSource>& sources)
{
    // The loop indexes tcdt.data by the source index, so a wrong count has to stop here. ASSERT
    // leaves only this helper; the calling test carries on.
    ASSERT_EQ(tcdt.count, sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const Mh2TextureSource& s = sources[i];
        const Mh2Texture& t = tcdt.data[i];
        SCOPED_TRACE(s.name);
        EXPECT_STREQ(t.name.c_str(), s.name.c_str());
        EXPECT_EQ(t.width, s.width);
        EXPECT_EQ(t.height, s.height);
        // The enumerators of Mh2Format double as the expected DXT version, with bgra32 standing
        // for 0.
        EXPECT_EQ(t.dxtVersion, static_cast<unsigned>(s.format));
        // The writer's 32-bit pixel blocks declare alpha (mask and flag).
        EXPECT_EQ(t.hasAlpha, s.format == Mh2Format::dxt5 || s.format == Mh2Format::bgra32 ? 1 : 0);
        // A DDS file starts with a 4-byte magic and a 124-byte header, so the pixels begin at byte
        // 128.
        EXPECT_EQ(t.dataOffset(), 128u);
        // Joins the source levels into one run, since the raster stores them back to back, and
        // notes each level's size for the comparison with mipSizes.
        Bytes levels;
        std::vector<unsigned> sizes;
        for (const Bytes& level : s.levels) {
            levels.insert(levels.end(), level.begin(), level.end());
            sizes.push_back(static_cast<unsigned>(level.size()));
        }
        // 32-bit textures keep level 0 only.
        if (s.format == Mh2Format::bgra32)
            sizes.resize(1);
        EXPECT_EQ(std::vector<unsigned>(t.mipSizes.begin(), t.mipSizes.end()), sizes);
        // The raster keeps the bytes of every stored level, even for 32-bit textures that list
        // just one size: 64 x 32 with three levels has 8192 + 2048 + 512 bytes after the header
        // but mipSizes of {8192}. This must be an ASSERT, because the comparison below reads
        // levels.size() bytes from the raster.
        ASSERT_EQ(t.raster.count, 128 + levels.size());
        EXPECT_TRUE(std::equal(levels.begin(), levels.end(), t.raster.bytes() + 128));
    }
}

} // namespace

// The order changes where the records lie in the file, while the result is compared with the
// sources in their own sequence. A reader that took records by file position instead of following
// their links would pass the first order and fail the others.
TEST(Tcdt, ReadsRecordsInAnyOrder)
{
    const std::vector<Mh2TextureSource> sources = mixedTextures();
    const std::vector<std::vector<size_t>> orders = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}};
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        Tcdt tcdt;
        loadTcdt(tcdt, writeTcdt(sources, order));
        expectTextures(tcdt, sources);
    }
}

// The plain load serves as the reference, and the same bytes are then loaded through compression.
TEST(Tcdt, CompressedGivesTheSameTxd)
{
    const std::vector<Mh2TextureSource> sources = mixedTextures();
    const Bytes plain = writeTcdt(sources, {3, 1, 4, 0, 2});
    Tcdt fromPlain;
    loadTcdt(fromPlain, plain);
    const Bytes expected = txdOf(fromPlain);
    // zlib level 0 stores the data without compressing, 1 is the fastest and 9 the strongest, so
    // the decompressor meets stored blocks as well as coded ones.
    for (int level : {0, 1, 9}) {
        SCOPED_TRACE(level);
        Tcdt fromCompressed;
        loadTcdt(fromCompressed, compressZ2hm(plain, level));
        expectTextures(fromCompressed, sources);
        EXPECT_EQ(txdOf(fromCompressed), expected);
    }
}

TEST(Tcdt, DxtMipChains)
{
    // The sizes are written out by hand, so an error shared by the reader and the test writer
    // would still show.
    struct Chain {
        uint32_t width, height;
        Mh2Format format;
        unsigned levels;
        std::vector<unsigned> sizes;
    };
    // A level takes max(1, width / 4) x max(1, height / 4) blocks of 8 bytes for DXT1 or 16 for
    // DXT5. 512 x 16 in DXT5 starts with 128 x 4 x 16 = 8192 bytes; from 128 x 4 on, the height
    // stays at one block and only the width halves the size, until 4, 2 and 1 wide all cost 16
    // bytes. A level count of 0 gives an empty list.
    const Chain chains[] = {
        {256, 256, Mh2Format::dxt1, 9, {32768, 8192, 2048, 512, 128, 32, 8, 8, 8}},
        {256, 128, Mh2Format::dxt1, 9, {16384, 4096, 1024, 256, 64, 16, 8, 8, 8}},
        {2, 2, Mh2Format::dxt1, 1, {8}},
        {512, 16, Mh2Format::dxt5, 10, {8192, 2048, 512, 256, 128, 64, 32, 16, 16, 16}},
        {16, 512, Mh2Format::dxt5, 10, {8192, 2048, 512, 256, 128, 64, 32, 16, 16, 16}},
        {64, 64, Mh2Format::dxt5, 0, {}},
    };
    for (const Chain& c : chains) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Mh2TextureSource source = makeMh2Texture("t", c.width, c.height, c.format, c.levels, 9);
        Tcdt tcdt;
        loadTcdt(tcdt, writeTcdt({source}));
        ASSERT_EQ(tcdt.count, 1u);
        EXPECT_EQ(std::vector<unsigned>(tcdt.data[0].mipSizes.begin(), tcdt.data[0].mipSizes.end()), c.sizes);
        // The writer's own chain, made from block counts, agrees.
        std::vector<unsigned> written;
        for (const Bytes& level : source.levels)
            written.push_back(static_cast<unsigned>(level.size()));
        EXPECT_EQ(written, c.sizes);
    }
}

TEST(Tcdt, RecordFieldsTheReaderDecides)
{
    Mh2Layout layout;
    // A 32-bit 64 x 32 texture: one level of 8192 bytes, whatever the record's
    // level count and the pixel block's size.
    Bytes rgba = writeTcdt({makeMh2Texture("rgba", 64, 32, Mh2Format::bgra32, 4, 1)}, {}, &layout);
    // Seven levels is more than the four written; a 32-bit texture must still report one.
    rgba[layout.records[0] + mh2Record::levelCount] = 7;
    Tcdt tcdt;
    loadTcdt(tcdt, rgba);
    EXPECT_EQ(tcdt.data[0].mipSizes.count, 1u);
    EXPECT_EQ(tcdt.data[0].mipSizes.data[0], 8192u);
    EXPECT_EQ(tcdt.data[0].dxtVersion, 0);
    EXPECT_EQ(tcdt.data[0].hasAlpha, 1); // its DDS header has an alpha mask
    // A pixel block too short for that level fails as the writer's copy of the
    // level would.
    for (int i = 0; i < 4; ++i)
        rgba[layout.records[0] + mh2Record::pixelDataSize + i] = static_cast<uint8_t>((128 + 8191) >> (8 * i));
    // The block is now 128 + 8191 = 8319 bytes long. After the header 8191 bytes remain, one short
    // of the 64 x 32 x 4 = 8192 that the level needs.
    EXPECT_EQ(tcdtLoadFailure(rgba), "going outside of buffer, unable to copy 8192 bytes from 8319 bytes position 128");

    // Pixel format codes that name no DXT format: no DXT version, no alpha.
    for (const char* code : {"ATI2", "DXT7", "DXT0", "DXT\0"}) {
        SCOPED_TRACE(code);
        Bytes other = writeTcdt({makeMh2Texture("other", 8, 8, Mh2Format::dxt5, 1, 2)}, {}, &layout);
        // Byte 84 of a DDS file is the four-character code of its pixel format. All four bytes are
        // copied, so the last code really ends in a zero byte.
        std::memcpy(&other[layout.pixelBlocks[0] + 84], code, 4);
        Tcdt otherTcdt;
        loadTcdt(otherTcdt, other);
        EXPECT_EQ(otherTcdt.data[0].dxtVersion, 0);
        EXPECT_EQ(otherTcdt.data[0].hasAlpha, 0);
    }

    // A name that fills its whole field.
    Tcdt longName;
    // With 64 characters the field has no room for a terminating zero, so the reader must stop at
    // the field's length.
    loadTcdt(longName, writeTcdt({makeMh2Texture(std::string(64, 'n'), 4, 4, Mh2Format::dxt1, 1, 3)}));
    EXPECT_EQ(std::string(longName.data[0].name.c_str()), std::string(64, 'n'));

    // No textures: the first record's position is still read, nothing else.
    Bytes empty = writeTcdt({});
    // Just the header, with no records behind it.
    EXPECT_EQ(empty.size(), 40u);
    Tcdt none;
    loadTcdt(none, empty);
    EXPECT_EQ(none.count, 0u);
}

TEST(Tcdt, Failures)
{
    const std::vector<Mh2TextureSource> two = {makeMh2Texture("a", 16, 16, Mh2Format::dxt1, 5, 1),
                                               makeMh2Texture("b", 32, 8, Mh2Format::dxt5, 6, 2)};
    Mh2Layout layout;
    // Listing record b before a in the file does not change the layout's indexes: they follow the
    // texture, so index 1 is b, the one the messages name.
    const Bytes good = writeTcdt(two, {1, 0}, &layout);
    const uint32_t size = static_cast<uint32_t>(good.size());
    const uint32_t second = layout.records[1];
    // Each case damages its own copy of the good file, so no change leaks into the next one.
    auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes b = good;
        change(b);
        return b;
    };
    Bytes notTcdt = good;
    std::memcpy(notTcdt.data(), "TCDX", 4);
    Bytes compressedStream = compressZ2hm(good);

    struct Failure {
        const char* what;
        Bytes file;
        std::string message;
    };
    // Most numbers come from texture b: its DXT5 levels take 256 + 64 + 32 + 16 + 16 + 16 = 400
    // bytes, which with the header make a block of 528. Cutting the block by 16 leaves 384 for
    // those 400, and a seventh level would need 416. In compressed files the decompressed size
    // lies at byte 4 and the zlib stream starts at byte 8, so changing byte 9 breaks the zlib
    // header's check value.
    const Failure failures[] = {
        {"plain file without the TCDT tag", notTcdt, "not a valide Manhunt 2 tex format"},
        {"compressed data without the TCDT tag", compressZ2hm(notTcdt), "not a valide Manhunt 2 tex format"},
        {"compressed file with a bad zlib header",
         changed([&](Bytes& b) { b = compressZ2hm(good); b[9] ^= 1; }), "not deflated data"},
        {"compressed stream cut short",
         Bytes(compressedStream.begin(), compressedStream.end() - 40), "input overflow"},
        {"decompressed size no stream of this length can fill",
         changed([&](Bytes& b) { b = compressedStream; storeU32(b, 4, 0xFFFFFFF0u); }),
         "decompressed size 4294967280 is more than " + std::to_string(compressedStream.size() - 8) +
             " compressed bytes can hold"},
        {"record past the end", changed([&](Bytes& b) { storeU32(b, layout.records[0], size + 1); }),
         "offset out of stream: no offset " + std::to_string(size + 1) + " in stream of size " +
             std::to_string(size)},
        {"record at the end", changed([&](Bytes& b) { storeU32(b, layout.records[0], size); }),
         "going outside of buffer, unable to copy 108 bytes from " + std::to_string(size) + " bytes position " +
             std::to_string(size)},
        {"pixel block past the end",
         changed([&](Bytes& b) { storeU32(b, second + mh2Record::pixelDataOffset, size + 5); }),
         "offset out of stream: no offset " + std::to_string(size + 5) + " in stream of size " +
             std::to_string(size)},
        {"pixel block running past the end",
         changed([&](Bytes& b) { storeU32(b, second + mh2Record::pixelDataOffset, size - 100); }),
         "offset out of stream: can`t skip 528 byte from position " + std::to_string(size - 100)},
        {"levels larger than the pixel block",
         changed([&](Bytes& b) { storeU32(b, second + mh2Record::pixelDataSize, 528 - 16); }),
         "calculating mipmaps failed"},
        {"one level more than the pixel block holds",
         changed([&](Bytes& b) { b[second + mh2Record::levelCount] = 7; }), "calculating mipmaps failed"},
        {"pixel block shorter than a DDS header",
         changed([&](Bytes& b) { storeU32(b, second + mh2Record::pixelDataSize, 100); }),
         "going outside of buffer, unable to copy 128 bytes from 100 bytes position 0"},
        {"DXT texture of width 0", changed([&](Bytes& b) { storeU32(b, second + mh2Record::width, 0); }),
         "the texture b has no pixels: its size is 0 x 8"},
        {"DXT texture of height 65536", changed([&](Bytes& b) { storeU32(b, second + mh2Record::height, 65536); }),
         "the texture b has no pixels: its size is 32 x 0"},
        {"32-bit texture whose level size wraps in 32 bits",
         changed([&](Bytes& b) {
             // 32768 x 32768 x 4 is 2^32, which would wrap to 0 and pass as an empty level. The
             // expected message shows the size held at 4294967295 instead.
             storeU32(b, second + mh2Record::bitsPerPixel, 32);
             storeU32(b, second + mh2Record::width, 32768);
             storeU32(b, second + mh2Record::height, 32768);
         }),
         "going outside of buffer, unable to copy 4294967295 bytes from 528 bytes position 128"},
        {"32-bit texture wider than a TXD holds",
         changed([&](Bytes& b) {
             // 70000 x 8 x 4 bytes would not fit the block either, so this message also shows that
             // the side limit is tested before the level is copied.
             storeU32(b, second + mh2Record::bitsPerPixel, 32);
             storeU32(b, second + mh2Record::width, 70000);
         }),
         "the texture b is 70000 x 8 pixels: a TXD holds sides of at most 65535"},
        {"DXT texture wider than a TXD holds", changed([&](Bytes& b) { storeU32(b, second + mh2Record::width, 70000); }),
         "the texture b is 70000 x 8 pixels: a TXD holds sides of at most 65535"},
        {"more textures than records fit", changed([&](Bytes& b) { storeU32(b, 32, size / 108 + 1); }),
         "this Manhunt 2 tex file names " + std::to_string(size / 108 + 1) + " textures, more than its " +
             std::to_string(size) + " bytes can hold"},
        {"records sharing one pixel block",
         changed([&](Bytes& b) {
             storeU32(b, 32, 3);
             // The record links to itself, and the raised count makes the reader follow that link
             // and count the same block again.
             storeU32(b, second + mh2Record::nextOffset, second); // the second record twice more
             // Stretches the block exactly to the end of the file: it passes the bounds check
             // alone, and only the sum over the records is too large.
             storeU32(b, second + mh2Record::pixelDataSize, size - layout.pixelBlocks[1]);
             b[second + mh2Record::levelCount] = 0;
             storeU32(b, second + mh2Record::bitsPerPixel, 32);
             storeU32(b, second + mh2Record::width, 8); // 8 x 8 pixels fit its block
         }),
         "the pixel blocks of this Manhunt 2 tex file add up to more than its " + std::to_string(size) + " bytes"},
    };
    // The unchanged file must load, otherwise the failures below would prove nothing about their
    // changes.
    EXPECT_EQ(tcdtLoadFailure(good), "<ok>");
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(tcdtLoadFailure(f.file), f.message);
    }
}
