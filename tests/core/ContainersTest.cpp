// Fixed-size containers: bounds, serialisation and the string types.
#include <gtest/gtest.h>

#include <string>

#include "core/BufferStream.h"
#include "core/Strings.h"
#include "tests/support/Failure.h"

using korvel_test::failureOf;

namespace {

// Checks the containers by writing them to a BufferStream and comparing raw bytes, by reading them
// back, and by matching the failure text that failureOf returns. This helper takes the bytes from
// the start of the stream up to its position, so it must be called before the stream is moved
// back. The explicit length keeps the zero bytes of the counts in the string.
std::string bytesOf(BufferStream& stream) { return std::string(stream.data, stream.tell()); }

} // namespace

TEST(Containers, EmptyContainerSerialisesAsZeroCount)
{
    DataArray<unsigned int> empty;
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.serializedSize(), 4u);
    // Larger than the 4 bytes needed, so the position after writing tells how much was really
    // written.
    BufferStream out(16);
    empty.writeTo(out);
    EXPECT_EQ(bytesOf(out), std::string(4, '\0'));

    // Starts with three elements to show that reading a zero count drops the old contents instead
    // of keeping them.
    DataArray<unsigned int> filled(3);
    BufferStream zero(4, "\0\0\0\0");
    filled.readFrom(zero);
    EXPECT_EQ(filled.count, 0u);
    EXPECT_EQ(filled.data, nullptr);
}

TEST(Containers, BoundsCheckedAccess)
{
    DataArray<unsigned int> three(3);
    // Valid indices run from 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(failureOf([&] { three.at(3); }), "Array index out of bounds: no index 3 in Array with 3 elements");
    DataArray<unsigned int> none;
    EXPECT_EQ(failureOf([&] { none.at(0); }), "Array index out of bounds: no index 0 in Array with 0 elements");
}

TEST(Containers, ListOfSizedStrings)
{
    ContainerList<SizedString> list(2);
    list.at(0) = SizedString("ab");
    list.at(1) = SizedString("c");
    // 4 bytes for the list's count, 4 + 2 for "ab" and 4 + 1 for "c" make 15.
    EXPECT_EQ(list.serializedSize(), 15u);
    BufferStream out(15);
    list.writeTo(out);
    EXPECT_EQ(bytesOf(out), std::string("\2\0\0\0\2\0\0\0ab\1\0\0\0c", 15));

    out.moveTo(0);
    ContainerList<SizedString> back;
    back.readFrom(out);
    ASSERT_EQ(back.count, 2u);
    EXPECT_TRUE(back.at(0) == SizedString("ab"));
    EXPECT_TRUE(back.at(1) == SizedString("c"));

    // Self-assignment must leave the strings intact; a copy that released its own data first would
    // lose them.
    list = list;
    EXPECT_TRUE(list.at(1) == SizedString("c"));
}

TEST(Containers, HostileCountsFailBeforeAllocating)
{
    // A count of four billion elements in a stream of eight bytes.
    BufferStream hostile(8, "\xff\xff\xff\xf0xxxx");
    DataArray<unsigned int> numbers;
    // The little-endian count is 0xF0FFFFFF. At 4 bytes an element its size exceeds 32 bits, and
    // the message gives the largest 32-bit value instead of a wrapped, smaller one. Position 4 is
    // just past the count.
    EXPECT_EQ(failureOf([&] { numbers.readFrom(hostile); }),
              "offset out of stream: can`t skip 4294967295 byte from position 4");
    hostile.moveTo(0);
    ContainerList<SizedString> strings;
    EXPECT_NE(failureOf([&] { strings.readFrom(hostile); }), "<no failure>");
    // 0x40000000 elements of 4 bytes make 2^32 bytes, which would wrap to 0 in 32-bit arithmetic,
    // so the request has to be refused.
    EXPECT_EQ(failureOf([] { DataArray<unsigned int> huge(0x40000000u); }),
              "failed to alocate Array with 1073741824 elements");
}

TEST(Containers, PtrArrayDoesNotOwnItsObjects)
{
    SizedString kept("kept");
    {
        // Both entries point at the same local object; an array that deleted its pointers would
        // free it twice, and it never came from new.
        PtrArray<SizedString> pointers{&kept, &kept};
        EXPECT_EQ(pointers.count, 2u);
    }
    EXPECT_TRUE(kept == SizedString("kept"));
}

TEST(Strings, SizedString)
{
    SizedString empty(""), none(static_cast<const char*>(nullptr));
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(none.data, nullptr);
    BufferStream out(8);
    empty.writeTo(out);
    EXPECT_EQ(bytesOf(out), std::string(4, '\0'));

    SizedString abc("abc");
    BufferStream abcOut(7);
    abc.writeTo(abcOut);
    EXPECT_EQ(bytesOf(abcOut), std::string("\3\0\0\0abc", 7));
    EXPECT_FALSE(abc == empty);
    // Same length as "abc", so only comparing the characters can tell them apart.
    EXPECT_FALSE(SizedString("abd") == abc);
}

TEST(Strings, FourCCStringIsPaddedToFourBytes)
{
    // Each pair is the size asked for and the resulting count, rounded up to a multiple of 4: 5
    // becomes 8, while 0 and 4 stay.
    const unsigned sizes[][2] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {8, 8}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size[0]);
        FourCCString text;
        text.resize(size[0]);
        EXPECT_EQ(text.count, size[1]);
    }
    // The stored count is the unpadded 5, but reading takes 4 + 8 = 12 bytes, leaving the stream
    // after the padding, where following data would begin.
    BufferStream in(12, "\5\0\0\0abcde\0\0\0");
    FourCCString read;
    read.readFrom(in);
    EXPECT_EQ(read.count, 8u);
    EXPECT_EQ(in.tell(), 12u);
    EXPECT_STREQ(read.toRsString().c_str(), "abcde");
}

TEST(Strings, WordTables)
{
    EXPECT_STREQ(modeWords.at(0).c_str(), "reading");
    EXPECT_STREQ(modeWords.at(1).c_str(), "writing");
    EXPECT_STREQ(typeWords.at(1).c_str(), "binary");
    // The table holds two words, so index 2 is the first to fail.
    EXPECT_EQ(failureOf([] { typeWords.at(2); }), "Array index out of bounds: no index 2 in Array with 2 elements");
}
