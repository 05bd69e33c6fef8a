// The decoder as a memory stream: the zlib header is read from the source, the
// rest is decoded into a buffer of the declared size.
#include <gtest/gtest.h>

#include "core/RsString.h"
#include "inflate/InflatorStream.h"
#include "tests/support/ZlibReference.h"

using namespace korvel_test;

namespace {

std::string failure(const Bytes& stream, unsigned size)
{
    BufferStream source(static_cast<unsigned>(stream.size()), stream.data());
    try {
        InflatorStream decoded(source, size);
        return "<ok>";
    } catch (const RsString& e) {
        return e.c_str();
    }
}

} // namespace

TEST(InflatorStream, DecodesFromTheSourcePositionAndEndsAtTheData)
{
    Bytes data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * i >> 3);
    Bytes file = {'s', 'k', 'i', 'p'};
    const Bytes stream = zlibCompress(data, 6);
    file.insert(file.end(), stream.begin(), stream.end());

    BufferStream source(static_cast<unsigned>(file.size()), file.data());
    source.moveTo(4);
    InflatorStream decoded(source, 6000);
    EXPECT_EQ(decoded.size(), 6000u);
    EXPECT_EQ(decoded.tell(), 5000u);
    EXPECT_EQ(source.tell(), source.size()); // the whole rest was taken in
    decoded.moveTo(0);
    Bytes back(5000);
    decoded.read(back.data(), 5000);
    EXPECT_EQ(back, data);
    // The declared bytes the data did not fill read as zeros.
    Bytes rest(1000, 0xAB);
    decoded.read(rest.data(), 1000);
    EXPECT_EQ(rest, Bytes(1000, 0));
}

TEST(InflatorStream, Failures)
{
    const Bytes stream = zlibCompress(Bytes(100, 7), 9);
    EXPECT_EQ(failure(stream, 100), "<ok>");
    EXPECT_EQ(failure(Bytes{0x78, 0x9D, 0x03, 0x00}, 1), "not deflated data");
    // No deflate byte decodes to more than 1032 bytes.
    EXPECT_EQ(failure(stream, static_cast<unsigned>(stream.size()) * 1032), "<ok>");
    EXPECT_EQ(failure(stream, static_cast<unsigned>(stream.size()) * 1032 + 1),
              "decompressed size " + std::to_string(stream.size() * 1032 + 1) + " is more than " +
                  std::to_string(stream.size()) + " compressed bytes can hold");
    // The header comes from the source with the source's own checks.
    EXPECT_EQ(failure(Bytes{0x78}, 0), "going outside of buffer, unable to copy 2 bytes from 1 bytes position 0");
}
