// The decoder against zlib: whatever zlib compresses, at any level and with any
// strategy, decodes back to the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/RsString.h"
#include "inflate/Inflator.h"
#include "tests/support/ZlibReference.h"

using namespace korvel_test;

namespace {

enum class Kind { Random, Text, Runs, ShortPeriods, Sparse, Zeros };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Random: return "random";
    case Kind::Text: return "text";
    case Kind::Runs: return "runs";
    case Kind::ShortPeriods: return "short periods";
    case Kind::Sparse: return "sparse";
    case Kind::Zeros: return "zeros";
    }
    return "";
}

Bytes makeData(Kind kind, size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes data;
    data.reserve(size);
    switch (kind) {
    case Kind::Random:
        while (data.size() < size)
            data.push_back(static_cast<uint8_t>(rng()));
        break;
    case Kind::Text: {
        // Words from a small vocabulary: many matches of all lengths and distances.
        static const char* words[] = {"texture ", "dictionary ", "mipmap ", "level ", "the ", "of ", "DXT5 ",
                                      "raster\n", "a ", "pixel ", "Manhunt ", "block "};
        while (data.size() < size)
            for (const char* c = words[rng() % 12]; *c && data.size() < size; ++c)
                data.push_back(static_cast<uint8_t>(*c));
        break;
    }
    case Kind::Runs:
        // Long runs of one byte: distance-1 matches up to 258 bytes.
        while (data.size() < size) {
            const uint8_t value = static_cast<uint8_t>(rng() % 4);
            for (size_t n = rng() % 600 + 1; n && data.size() < size; --n)
                data.push_back(value);
        }
        break;
    case Kind::ShortPeriods:
        // Repeated patterns of 2 to 16 bytes, like pixels: overlapping copies.
        while (data.size() < size) {
            const size_t period = rng() % 15 + 2;
            uint8_t pattern[16];
            for (size_t i = 0; i < period; ++i)
                pattern[i] = static_cast<uint8_t>(rng());
            for (size_t n = rng() % 400 + 1; n && data.size() < size; --n)
                data.push_back(pattern[n % period]);
        }
        break;
    case Kind::Sparse:
        while (data.size() < size)
            data.push_back(rng() % 16 == 0 ? static_cast<uint8_t>(rng()) : 0);
        break;
    case Kind::Zeros:
        data.resize(size);
        break;
    }
    return data;
}

// Decodes a zlib stream into a buffer of `declared` bytes; bytes past the
// decoded ones keep a marker value.
Bytes inflateStream(const Bytes& stream, size_t declared, size_t* produced = nullptr)
{
    Bytes out(declared + 1, 0xA5);
    size_t n = 0;
    try {
        n = inflateZlib(stream.data(), stream.size(), out.data(), declared);
    } catch (const RsString& e) {
        ADD_FAILURE() << "decoder failed: \"" << e.c_str() << "\"";
    }
    EXPECT_EQ(out[declared], 0xA5) << "wrote past the output buffer";
    if (produced)
        *produced = n;
    out.resize(n);
    return out;
}

const Kind allKinds[] = {Kind::Random, Kind::Text, Kind::Runs, Kind::ShortPeriods, Kind::Sparse, Kind::Zeros};
const int allStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};

} // namespace

TEST(InflatorDifferential, EveryLevelAndStrategy)
{
    const size_t sizes[] = {0, 1, 2, 3, 7, 100, 258, 259, 300, 1000, 4099, 33000, 70000};
    unsigned seed = 1;
    for (Kind kind : allKinds)
        for (size_t size : sizes) {
            const Bytes data = makeData(kind, size, seed++);
            for (int level = 0; level <= 9; ++level)
                for (int strategy : allStrategies) {
                    SCOPED_TRACE(std::string(kindName(kind)) + ", " + std::to_string(size) + " bytes, level " +
                                 std::to_string(level) + ", strategy " + std::to_string(strategy));
                    const Bytes stream = zlibCompress(data, level, strategy);
                    ASSERT_EQ(inflateStream(stream, data.size()), data);
                }
        }
}

TEST(InflatorDifferential, LargeInputs)
{
    const size_t sizes[] = {1u << 20, (3u << 20) + 12345};
    unsigned seed = 100;
    for (Kind kind : {Kind::Text, Kind::ShortPeriods, Kind::Random})
        for (size_t size : sizes) {
            const Bytes data = makeData(kind, size, seed++);
            for (int level : {1, 6, 9}) {
                SCOPED_TRACE(std::string(kindName(kind)) + ", " + std::to_string(size) + " bytes, level " +
                             std::to_string(level));
                ASSERT_EQ(inflateStream(zlibCompress(data, level), data.size()), data);
            }
        }
}

TEST(InflatorDifferential, LargerBufferIsFilledOnlyAsFarAsTheData)
{
    // The final block ends before the buffer is full: decoding stops there.
    // What the rest of the buffer holds is left open (word-sized match copies
    // may have run a few bytes into it), but nothing is written past its end.
    const Bytes data = makeData(Kind::Text, 50000, 7);
    size_t produced = 0;
    const Bytes out = inflateStream(zlibCompress(data, 9), data.size() + 1000, &produced);
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(out, data);
}

TEST(InflatorDifferential, SmallerBufferStopsWhenFull)
{
    // A stream of literals can be cut anywhere: decoding stops at the declared
    // size without error.
    const Bytes data = makeData(Kind::Text, 20000, 8);
    for (int level : {1, 9}) {
        const Bytes stream = zlibCompress(data, level, Z_HUFFMAN_ONLY);
        for (size_t declared : {size_t(0), size_t(1), size_t(299), size_t(4096), size_t(19999)}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", declared " + std::to_string(declared));
            size_t produced = 0;
            const Bytes out = inflateStream(stream, declared, &produced);
            EXPECT_EQ(produced, declared);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
        }
    }
}
