// The NIF stream: header checks in both byte orders and with either line end,
// the header tables, block keeping and selection, texture names, and the
// failures of broken and hostile headers.
#include <gtest/gtest.h>

#include <string>

#include "formats/bully/NifInStream.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

// Building the NifInStream runs the whole load, so a failure in the header, the tables or a block
// surfaces here as its message text. A file that loads gives "no failure", which lets tests
// compare one string for both outcomes. Another exception type is not caught and fails the running
// test.
std::string failureOf(const Bytes& file)
{
    try {
        BufferStream in(static_cast<unsigned>(file.size()), file.data());
        NifInStream nif(in);
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "no failure";
}

// A texture block, an unrelated block and a palette block holding the
// numbers 0x01020304 and 0xA0B0C0D0 in the file's byte order.
NifWriter mixedFile(bool bigEndian, bool crlf)
{
    NifWriter nif(bigEndian, crlf);
    Bytes numbers;
    // The writer puts both numbers in its own byte order, so a reader that ignored the order would
    // return 0x04030201 for the first one.
    nif.put32(numbers, 0x01020304);
    nif.put32(numbers, 0xA0B0C0D0);
    nif.addSourceTexture("textures\\Wall_d.dds", 2);
    nif.addBlock("NiNode", Bytes(33, 7));
    nif.addBlock("NiPalette", numbers);
    return nif;
}

} // namespace

TEST(NifInStream, ReadsEitherByteOrderAndLineEnd)
{
    for (bool bigEndian : {false, true})
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + (crlf ? ", CR LF" : ", LF"));
            Bytes file = mixedFile(bigEndian, crlf).bytes();
            // The header line is 38 characters long, so index 38 is the first line-end byte. This
            // proves that the writer really made the variant under test, since the other checks
            // would pass with one line end used throughout.
            EXPECT_EQ(file[38], crlf ? 0x0D : 0x0A);
            BufferStream in(static_cast<unsigned>(file.size()), file.data());
            NifInStream nif(in);
            EXPECT_EQ(nif.littleEndian, bigEndian ? 0 : 1);
            // The NiNode block is not kept, yet it still counts and holds index 1. Block
            // references in a file are plain indices, so dropping it from the numbering would
            // shift the palette from 2 to 1.
            ASSERT_EQ(nif.blockCount(), 3u);
            EXPECT_EQ(nif.blockType(0), niSourceTextureBlock);
            EXPECT_EQ(nif.blockType(1), niUnusedBlock);
            EXPECT_EQ(nif.blockType(2), niPaletteBlock);
            EXPECT_EQ(nif.stringCount(), 1u);
            EXPECT_STREQ(nif.textureName(0).c_str(), "Wall_d");
            // The same two values are expected in both byte orders, so readUInt32 must undo the
            // file's order.
            nif.selectBlock(2);
            EXPECT_EQ(nif.readUInt32(), 0x01020304u);
            EXPECT_EQ(nif.readUInt32(), 0xA0B0C0D0u);
            // The whole file was read while loading.
            EXPECT_EQ(in.tell(), in.size());
        }
}

TEST(NifInStream, BlocksKeepTheirReadPosition)
{
    Bytes file = mixedFile(false, false).bytes();
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    NifInStream nif(in);
    nif.selectBlock(2);
    // Moves past the first number of the palette block. Selecting block 0 and coming back must
    // neither lose nor reset this position, so the next read gives the second number. Code that
    // wants a block from its beginning must therefore rewind it itself.
    nif.moveBy(4);
    nif.selectBlock(0);
    EXPECT_EQ(nif.readUInt32(), 0xFFFFFFFFu);
    nif.selectBlock(2);
    EXPECT_EQ(nif.readUInt32(), 0xA0B0C0D0u);
}

TEST(NifInStream, OnlyKeptBlocksCanBeSelected)
{
    NifWriter nif;
    // Blocks 0 and 3 have types that are kept, while 1 and 2 do not. The skipped blocks in between
    // also show that the reader steps over their bytes correctly, or block 3 would not be found.
    nif.addBlock("NiPixelData", Bytes(4));
    nif.addBlock("NiPixelDataX", Bytes(4));      // a longer name is another type
    nif.addBlockWithTypeIndex(7, Bytes(5, 0xAB)); // past the type table: skipped
    nif.addBlock("NiSourceTexture", Bytes(2));
    Bytes file = nif.bytes();
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    NifInStream stream(in);
    EXPECT_EQ(stream.blockType(0), niPixelDataBlock);
    EXPECT_EQ(stream.blockType(3), niSourceTextureBlock);
    // Two blocks that were skipped, the first index past the four blocks, and the largest unsigned
    // value. They all get the same message, so a caller cannot tell a skipped block from one that
    // does not exist.
    for (unsigned block : {1u, 2u, 4u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(block);
        try {
            stream.selectBlock(block);
            // Reached when selectBlock returns without throwing. FAIL also leaves the test, so the
            // remaining indices are not tried.
            FAIL();
        } catch (const RsString& failure) {
            EXPECT_STREQ(failure.c_str(), "invalide section index");
        }
    }
}

TEST(NifInStream, TextureNames)
{
    // The expected name ends at the first zero byte, starts after the last slash of either kind
    // and loses what follows its last dot. So "a.b.c" gives "a.b", while the dot in "dir.v2\plain"
    // belongs to the directory and cuts nothing. The two names with a zero byte need an explicit
    // length, because a std::string built from a bare literal stops at that byte.
    const std::pair<std::string, const char*> cases[] = {
        {"textures\\world\\Wall_d.dds", "Wall_d"},
        {"hud.tex/icon", "icon"},
        {".dds", ""},
        {"dir\\.dds", ""},
        {"", ""},
        {std::string("\0abc.dds", 8), ""},
        {std::string("name\0junk.dds", 13), "name"},
        {"a.b.c", "a.b"},
        {"plain", "plain"},
        {"dir.v2\\plain", "plain"},
        {"textures/", ""},
    };
    NifWriter nif;
    for (const auto& c : cases)
        nif.addString(c.first);
    Bytes file = nif.bytes();
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    NifInStream stream(in);
    // The strings were added in table order, so case and string share an index. After the loop it
    // equals the number of cases, 11, which is the first index out of range. A new case therefore
    // changes the message expected below.
    unsigned index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(stream.textureName(index++).c_str(), c.second);
    }
    try {
        stream.textureName(index);
        FAIL();
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(), "Array index out of bounds: no index 11 in Array with 11 elements");
    }
}

TEST(NifInStream, RejectsWhatIsNotABullyNif)
{
    // A case can spoil the file at two stages: spoil changes the writer's fields before the bytes
    // are made, and edit changes the finished bytes. Both are plain function pointers, so the
    // lambdas given for them must not capture anything.
    struct Case {
        const char* what;
        bool crlf;
        void (*spoil)(NifWriter&);
        Bytes (*edit)(Bytes);
    };
    auto same = [](Bytes b) { return b; };
    const Case cases[] = {
        {"another header line", false, [](NifWriter& n) { n.headerLine[37] = '8'; }, same},
        {"a shorter header line", false, [](NifWriter& n) { n.headerLine = "Gamebryo File Format, Version 20.3.0."; }, same},
        {"another version", false, [](NifWriter& n) { n.version = 0x14030008; }, same},
        {"two carriage returns", true, [](NifWriter&) {},
         [](Bytes b) {
             // Turns the line end into 0D 0D 0A: one carriage return is accepted before the line
             // feed, a second is not.
             b.insert(b.begin() + 38, 0x0D);
             return b;
         }},
        {"a carriage return alone", true, [](NifWriter&) {},
         [](Bytes b) {
             // With CR LF the line feed sits at 39, after the carriage return at 38.
             b[39] = 0x20;
             return b;
         }},
        {"no line end", false, [](NifWriter&) {},
         [](Bytes b) {
             b[38] = 0x20;
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NifWriter nif(false, c.crlf);
        // Each file also holds a complete texture, so the header is the only thing wrong with it.
        nif.addTexture("a.dds", nifDxtImage(nifDxt1, 4, 4, 1));
        c.spoil(nif);
        EXPECT_EQ(failureOf(c.edit(nif.bytes())), "not a Bully nif");
    }
}

TEST(NifInStream, BrokenTablesAndBlocksFail)
{
    struct Case {
        const char* what;
        std::string message;
        Bytes (*build)();
    };
    // Header positions of a little-endian file with an LF line end.
    constexpr size_t blockCountAt = 48, typeCountAt = 52;
    const Case cases[] = {
        {"block groups", "block groups are not supported: the file declares 2 of them",
         [] {
             NifWriter nif(true);
             // The file is big-endian, so the 2 in the message also shows that the count was read
             // in the file's byte order.
             nif.groupCount = 2;
             return nif.bytes();
         }},
        {"a kept block past the end of the file", "failed reading 99 Byte from file",
         [] {
             NifWriter nif;
             nif.addPixelData(nifDxtImage(nifDxt1, 4, 4, 1));
             Bytes b = nif.bytes();
             // The block is 99 bytes long and ends the file, so 98 of its bytes remain.
             b.pop_back();
             return b;
         }},
        {"a skipped block past the end of the file", "offset out of stream: can`t skip 10 byte from position 82",
         [] {
             NifWriter nif;
             nif.addBlock("NiNode", Bytes(10));
             Bytes b = nif.bytes();
             // Blocks that are not kept are skipped rather than read, so this failure comes from
             // the skip and names the position, 82, where the block starts.
             b.pop_back();
             return b;
         }},
        {"a block count the file cannot hold", "failed reading 4294967295 Byte from file",
         [] {
             NifWriter nif;
             Bytes b = nif.bytes();
             // Four bytes for each of 0x40000000 blocks make 2^32, one more than 32 bits hold. The
             // expected 4294967295 requires the byte count to stop at the maximum; if it wrapped
             // to 0, the read would succeed.
             storeLE32(&b[blockCountAt], 0x40000000);
             return b;
         }},
        {"a type count the file cannot hold", "failed reading 262140 Byte from file",
         [] {
             NifWriter nif;
             Bytes b = nif.bytes();
             // Both bytes of the 16-bit count become 0xFF: 65535 types at 4 bytes each are the
             // 262140 in the message.
             b[typeCountAt] = 0xFF;
             b[typeCountAt + 1] = 0xFF;
             return b;
         }},
        {"a string count the file cannot hold", "failed reading 4294967292 Byte from file",
         [] {
             NifWriter nif(true);
             // The edits below store 0x3FFFFFFF in bytes 54 to 57. It is the largest count whose
             // 4-byte entries fit in 32 bits: 4 x 0x3FFFFFFF = 4294967292.
             Bytes b = nif.bytes();
             // Big-endian string count right after the (empty) tables.
             b[typeCountAt + 2] = 0x3F;
             b[typeCountAt + 3] = 0xFF;
             b[typeCountAt + 4] = 0xFF;
             b[typeCountAt + 5] = 0xFF;
             return b;
         }},
        {"a string longer than the file", "offset out of stream: can`t skip 16777219 byte from position 66",
         [] {
             NifWriter nif(true);
             nif.addString("abc");
             Bytes b = nif.bytes();
             // Byte 62 is the top byte of the big-endian length, so 3 becomes 0x01000003 =
             // 16777219. The skip starts at 66, right after the length.
             b[typeCountAt + 10] = 0x01; // length 0x01000003
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.build()), c.message);
    }
}

TEST(NifInStream, EveryTruncationFailsCleanly)
{
    for (bool bigEndian : {false, true}) {
        NifWriter nif(bigEndian, true);
        nif.addUnrelatedBlocks();
        nif.addTexture("textures\\a.dds", nifDxtImage(nifDxt1, 4, 4, 1));
        Bytes file = nif.bytes();
        // Cuts the file at every length from 0 to one byte short, so the end falls inside each
        // field, table and block in turn.
        for (size_t length = 0; length < file.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_NE(failureOf(Bytes(file.begin(), file.begin() + length)), "no failure");
        }
        // The control for the loop above: the uncut file loads, so the failures came from the cuts
        // and not from a bad test file.
        EXPECT_EQ(failureOf(file), "no failure");
    }
}

TEST(NifInStream, BigEndianFiltersReverseEachGroup)
{
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BufferStream source(8, bytes);
    NifInStream::BigEndianInStream<4> swap32;
    // The filter reads through inner, so it has to be set before the first read.
    swap32.inner = &source;
    uint8_t out[8];
    swap32.read(out, 8);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
    // The first filter consumed all 8 bytes, and both filters share this source, so it is rewound
    // before the second one reads.
    source.moveTo(0);
    NifInStream::BigEndianInStream<2> swap16;
    swap16.inner = &source;
    swap16.read(out, 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{2, 1, 4, 3}));
    try {
        swap16.read(out, 3); // not whole 16-bit values
        FAIL();
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(), "");
    }
}
