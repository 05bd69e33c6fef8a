// The zlib streams written into game files: zlib and the project's inflater
// both read back exactly the data, whether it went in one piece or in many,
// and whatever the data packs to (stored blocks for noise, Huffman blocks for
// the rest).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/RsStream.h"
#include "deflate/ZlibCompress.h"
#include "inflate/Inflator.h"
#include "tests/support/ZlibReference.h"

using namespace korvel_test;

namespace {

struct CollectedStream final : RsOutStream {
    void write(const void* data, unsigned count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
    }
    Bytes bytes;
};

// Noise packs to stored blocks; words and runs to Huffman blocks with matches.
Bytes makeData(bool noise, size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    static const char* const words[] = {"crate", "wood", "_alpha", "fence", "blood", "decal", " ", "\n"};
    Bytes data;
    data.reserve(size + 16);
    while (data.size() < size) {
        if (noise) {
            data.push_back(static_cast<uint8_t>(rng()));
        } else if (rng() % 4 == 0) {
            data.insert(data.end(), rng() % 300, static_cast<uint8_t>(rng()));
        } else {
            const std::string word = words[rng() % 8];
            data.insert(data.end(), word.begin(), word.end());
        }
    }
    data.resize(size);
    return data;
}

Bytes compress(const Bytes& data)
{
    CollectedStream out;
    writeZlibStream(out, data.data(), static_cast<unsigned>(data.size()));
    return out.bytes;
}

TEST(ZlibCompress, BothReadersGetTheDataBackInOnePieceOrMany)
{
    const size_t piece = zlibPieceBytes;
    for (bool noise : {false, true})
        for (size_t size : {size_t(0), size_t(1), size_t(70000), piece, piece + 1, 2 * piece, 3 * piece + 12345}) {
            SCOPED_TRACE((noise ? "noise of " : "words of ") + std::to_string(size) + " bytes");
            const Bytes data = makeData(noise, size, static_cast<unsigned>(size));
            const Bytes stream = compress(data);
            ASSERT_GE(stream.size(), 6u);
            EXPECT_EQ((stream[0] * 256u + stream[1]) % 31, 0u);
            EXPECT_EQ(zlibUncompress(stream, size + 1), data);
            Bytes back(size + 1);
            ASSERT_EQ(inflateZlib(stream.data(), stream.size(), back.data(), back.size()), size);
            back.resize(size);
            EXPECT_EQ(back, data);
            if (!noise && size > 1000) {
                EXPECT_LT(stream.size(), size / 4);
            }
        }
}

} // namespace
