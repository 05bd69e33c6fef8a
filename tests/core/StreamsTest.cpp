// Memory and filtered streams, checked moves, tags and four-character codes.
#include <gtest/gtest.h>

#include <string>

#include "core/BufferStream.h"
#include "core/FourCCHeader.h"
#include "tests/support/Failure.h"

using korvel_test::failureOf;

namespace {

// Drives the streams through their edges: reads, writes and moves that end exactly at the last
// byte succeed, and one byte more raises a failure whose full text is compared. A BufferStream
// serves as source, target and inner stream, and its position after each step shows what a call
// consumed. The class here only makes the filtering base constructible, so that forwarding can be
// tested without a real filter. The header codes and byte-order helpers are checked on plain
// values.
class ForwardingStream : public FilteredInStream {
public:
    using FilteredInStream::FilteredInStream;
};

} // namespace

TEST(BufferStream, ReadsAndWritesWithinItsLength)
{
    char scratch[8];
    BufferStream empty;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.tell(), 0u);
    // Reading zero bytes is allowed even from an empty buffer; only the one-byte read fails.
    empty.read(scratch, 0);
    EXPECT_EQ(failureOf([&] { empty.read(scratch, 1); }),
              "going outside of buffer, unable to copy 1 bytes from 0 bytes position 0");

    BufferStream eight(8, "abcdefgh");
    eight.seek(6);
    eight.read(scratch, 2);
    EXPECT_EQ(eight.tell(), 8u);
    EXPECT_EQ(failureOf([&] { eight.read(scratch, 1); }),
              "going outside of buffer, unable to copy 1 bytes from 8 bytes position 8");

    // Four bytes from position 6 would end at 10 in a buffer of 8. The write is refused whole:
    // neither the two bytes that would fit nor the position change.
    eight.seek(6);
    EXPECT_EQ(failureOf([&] { eight.write("WXYZ", 4); }),
              "going outside of buffer, unable to copy 4 bytes from 8 bytes position 6");
    EXPECT_EQ(std::string(eight.data, 8), "abcdefgh");
    EXPECT_EQ(eight.tell(), 6u);

    // A plain seek doesn't check its target, so position 100 is accepted and the failure comes
    // with the next read. moveTo is the checked counterpart.
    eight.seek(100);
    EXPECT_EQ(eight.tell(), 100u);
    EXPECT_EQ(failureOf([&] { eight.read(scratch, 1); }),
              "going outside of buffer, unable to copy 1 bytes from 8 bytes position 100");

    eight.seek(4);
    // Resizing also rewinds: the position goes from 4 to 0, so a caller must seek again.
    eight.resize(16);
    EXPECT_EQ(eight.size(), 16u);
    EXPECT_EQ(eight.tell(), 0u);
}

TEST(BufferStream, CopiesKeepThePosition)
{
    BufferStream source(4, "wxyz");
    source.seek(3);
    BufferStream copy(source);
    EXPECT_EQ(copy.tell(), 3u);
    copy = copy;
    EXPECT_EQ(std::string(copy.data, 4), "wxyz");
}

TEST(CheckedMoves, StopAtTheEnd)
{
    BufferStream stream(10);
    // Offset 10 is the end of a 10-byte stream and a valid place to stand; 11 is the first offset
    // refused.
    stream.moveTo(10);
    EXPECT_EQ(stream.tell(), 10u);
    EXPECT_EQ(failureOf([&] { stream.moveTo(11); }), "offset out of stream: no offset 11 in stream of size 10");
    stream.moveBy(0);
    EXPECT_EQ(failureOf([&] { stream.moveBy(1); }), "offset out of stream: can`t skip 1 byte from position 10");
    EXPECT_EQ(stream.tell(), 10u);
    stream.moveTo(2);
    stream.moveBy(8);
    EXPECT_EQ(stream.tell(), 10u);
}

TEST(CheckedMoves, TagCheckConsumesFourBytes)
{
    BufferStream good(8, "TCDTrest");
    good.checkFormat(mh2DictionaryTag, "tex");
    EXPECT_EQ(good.tell(), 4u);
    BufferStream bad(8, "xet\0rest");
    EXPECT_EQ(failureOf([&] { bad.checkFormat(mh2DictionaryTag, "Stories tex"); }),
              "not a valide Stories tex format");
    // A failed check has consumed the tag as well, so a caller that wants to try another format
    // must move back.
    EXPECT_EQ(bad.tell(), 4u);
}

TEST(FilteredStream, ForwardsToItsInnerStream)
{
    BufferStream inner(10);
    ForwardingStream filter(&inner);
    EXPECT_EQ(filter.size(), 10u);
    filter.skip(4);
    EXPECT_EQ(inner.tell(), 4u);
}

TEST(OutStream, WriteBlockIgnoresEmptyBlocks)
{
    BufferStream none;
    // The stream has no room at all, so passing either call on to a real write of its bytes would
    // fail.
    none.writeBlock(nullptr, 4);
    none.writeBlock("x", 0);
    EXPECT_EQ(none.tell(), 0u);
}

TEST(FourCCHeader, Codes)
{
    EXPECT_EQ(0, std::memcmp(FourCCHeader("TCDT").value, "TCDT", 4));
    EXPECT_EQ(0, std::memcmp(FourCCHeader("PS").value, "PS\0\0", 4));
    EXPECT_EQ(failureOf([] { FourCCHeader("ABCDE"); }), "5 is to much characters for FourCCHeader");

    FourCCHeader dxt5("DXT5"), dxtZero("DXT"), ati2("ATI2");
    EXPECT_EQ(dxt5.charAfterPrefix("DXT"), '5');
    // A three-letter code is padded with a zero byte, so the character after "DXT" is 0, the same
    // answer as for a prefix that doesn't match.
    EXPECT_EQ(dxtZero.charAfterPrefix("DXT"), 0);
    EXPECT_EQ(ati2.charAfterPrefix("DXT"), 0);
    EXPECT_EQ(dxt5.charAfterPrefix(""), 0);
    // A prefix of all four characters leaves none after it, so the answer is 0 and not a byte past
    // the code.
    EXPECT_EQ(dxt5.charAfterPrefix("DXT5"), 0);
    EXPECT_EQ(dxt5.charAfterPrefix(nullptr), 0);
}

TEST(ByteOrder, LoadsAndStoresBothOrders)
{
    const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(loadLE32(bytes), 0x78563412u);
    EXPECT_EQ(loadBE32(bytes), 0x12345678u);
    EXPECT_EQ(loadLE16(bytes), 0x3412u);
    EXPECT_EQ(loadBE16(bytes), 0x1234u);
    uint8_t out[4] = {};
    storeBE32(out, 0xA1B2C3D4u);
    EXPECT_EQ(0, std::memcmp(out, "\xA1\xB2\xC3\xD4", 4));
    storeBE16(out, 0xE5F6);
    // The 16-bit store touches only the first two bytes; C3 D4 remain from the 32-bit store before
    // it.
    EXPECT_EQ(0, std::memcmp(out, "\xE5\xF6\xC3\xD4", 4));
}
