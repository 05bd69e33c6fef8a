// Hand-made zlib streams of a few bytes each: the header checks, the exact use
// of the last input byte, stopping when the output is full, back-reference and
// stored-block limits, and invalid Huffman data.
#include <gtest/gtest.h>

#include <string>

#include "core/RsString.h"
#include "inflate/Inflator.h"
#include "tests/support/Files.h"

using namespace korvel_test;

namespace {

// Writes deflate bits, first bit in bit 0 of each byte.
class BitWriter {
public:
    explicit BitWriter(std::initializer_list<uint8_t> header = {0x78, 0x9C}) : bytes(header), start(bytes.size()) {}

    // A number of n bits, least significant first (header fields, extra bits).
    BitWriter& bits(unsigned value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i, ++bitPos) {
            if (bitPos % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= ((value >> i) & 1) << (bitPos % 8);
        }
        return *this;
    }
    // A Huffman code of n bits, most significant first.
    BitWriter& code(unsigned value, unsigned n)
    {
        for (unsigned i = n; i-- > 0;)
            bits((value >> i) & 1, 1);
        return *this;
    }
    // A symbol of the fixed literal/length code.
    BitWriter& fixed(unsigned symbol)
    {
        if (symbol < 144)
            return code(0x30 + symbol, 8);
        if (symbol < 256)
            return code(0x190 + symbol - 144, 9);
        if (symbol < 280)
            return code(symbol - 256, 7);
        return code(0xC0 + symbol - 280, 8);
    }
    BitWriter& distance(unsigned symbol) { return code(symbol, 5); }
    // Skips to the next byte boundary, as stored blocks do.
    BitWriter& align()
    {
        bitPos = (bitPos + 7) / 8 * 8;
        return *this;
    }
    // Whole bytes after the bits written so far.
    BitWriter& append(std::initializer_list<uint8_t> more)
    {
        bytes.insert(bytes.end(), more);
        bitPos = static_cast<unsigned>(bytes.size() - start) * 8;
        return *this;
    }
    // The four bytes of an Adler-32 trailer; never checked.
    BitWriter& trailer() { return append({0x12, 0x34, 0x56, 0x78}); }
    BitWriter& padding(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        bitPos = static_cast<unsigned>(bytes.size() - start) * 8;
        return *this;
    }
    const Bytes& data() const { return bytes; }

private:
    Bytes bytes;
    size_t start;
    unsigned bitPos = 0;
};

const char* const ok = "<ok>";

struct Case {
    const char* name;
    Bytes stream;
    size_t declared;
    const char* message; // ok, or the failure's text ("" for the empty message)
    std::string output = "";
};

// Decodes and reports either ok with the output, or the failure's text.
std::string decode(const Bytes& stream, size_t declared, std::string* output)
{
    Bytes out(declared + 8, 0);
    try {
        const size_t n = inflateZlib(stream.data(), stream.size(), out.data(), declared);
        output->assign(out.begin(), out.begin() + n);
        return ok;
    } catch (const RsString& e) {
        return e.c_str();
    }
}

void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(decode(c.stream, c.declared, &output), c.message);
        if (std::string(c.message) == ok) {
            EXPECT_EQ(output, c.output);
        }
    }
}

// Final fixed block: 'a', 'b', a match of length 3 at distance symbol
// `distanceSymbol` (distance symbol + 1, no extra bits), end of block; then the
// trailer and `padding` bytes, which let the decoder's fast loop run.
Bytes abMatch(unsigned distanceSymbol, size_t padding = 0)
{
    return BitWriter().bits(1, 1).bits(1, 2).fixed('a').fixed('b').fixed(257).distance(distanceSymbol).fixed(256)
        .trailer().padding(padding).data();
}

} // namespace

TEST(InflatorEdge, ZlibHeaders)
{
    auto emptyFixed = [](uint8_t cmf, uint8_t flg) { return BitWriter({cmf, flg}).append({0x03, 0x00}).trailer().data(); };
    runCases({
        {"78 9C", emptyFixed(0x78, 0x9C), 1, ok},
        {"78 01", emptyFixed(0x78, 0x01), 1, ok},
        {"78 DA", emptyFixed(0x78, 0xDA), 1, ok},
        {"78 9D: check value", emptyFixed(0x78, 0x9D), 1, "not deflated data"},
        {"79 18: method 9", emptyFixed(0x79, 0x18), 1, "not deflated data"},
        {"88 98: window exponent 8", emptyFixed(0x88, 0x98), 1, "not deflated data"},
        {"78 BB: preset dictionary", emptyFixed(0x78, 0xBB), 1, "not deflated data"},
        {"one byte", Bytes{0x78}, 1, "not deflated data"},
    });
}

TEST(InflatorEdge, LastInputByte)
{
    // Seven 9-bit literals and the end code: 3 + 63 + 7 = 73 bits, the last of
    // them bit 0 of byte 9: usable without anything after it.
    BitWriter sevenLiterals;
    sevenLiterals.bits(1, 1).bits(1, 2);
    for (int i = 0; i < 7; ++i)
        sevenLiterals.fixed(200 + i);
    sevenLiterals.fixed(256);
    const std::string seven = "\xC8\xC9\xCA\xCB\xCC\xCD\xCE";

    // 'a', 'b' (19 bits) and one more byte.
    const Bytes abThenByte = BitWriter().bits(1, 1).bits(1, 2).fixed('a').fixed('b').append({0}).data();

    runCases({
        {"declared size 0 reads no bit", Bytes{0x78, 0x9C}, 0, ok},
        {"declared size 0 ignores any data", BitWriter().bits(3, 2).bits(3, 2).trailer().data(), 0, ok},
        {"empty input", Bytes{0x78, 0x9C}, 1, "input overflow"},
        {"empty fixed block alone: end code needs bit 1 of the last byte", Bytes{0x78, 0x9C, 0x03, 0x00}, 1,
         "input overflow"},
        {"empty fixed block with trailer", BitWriter().append({0x03, 0x00}).trailer().data(), 1, ok},
        {"last bit is bit 0 of the last byte", sevenLiterals.data(), 7, ok, seven},
        {"output full before the end code", abThenByte, 2, ok, "ab"},
        {"third literal needs bits of the last byte", abThenByte, 3, "input overflow"},
        {"more data than declared, cut inside a match", abMatch(1), 3, ""},
        {"more data than declared, cut after a literal", abMatch(1), 2, ok, "ab"},
    });
}

TEST(InflatorEdge, BackReferences)
{
    for (size_t declared : {size_t(5), size_t(5000)}) {
        SCOPED_TRACE(declared);
        runCases({
            {"distance 1", abMatch(0, 32), declared, ok, "abbbb"},
            {"distance equal to the output so far", abMatch(1, 32), declared, ok, "ababa"},
            {"distance one past the start", abMatch(2, 32), declared, ""},
        });
    }
    runCases({
        {"match past the end of the buffer", abMatch(1), 4, ""},
    });
}

TEST(InflatorEdge, StoredBlocks)
{
    auto stored = [](unsigned final, unsigned len, unsigned nlen) {
        return BitWriter().bits(final, 1).bits(0, 2).align().bits(len, 16).bits(nlen, 16);
    };
    runCases({
        {"empty final block with trailer", stored(1, 0, 0xFFFF).trailer().data(), 1, ok},
        {"empty final block without trailer", stored(1, 0, 0xFFFF).data(), 1, "uncompressed block header mising"},
        {"three bytes ending the input", stored(1, 3, 0xFFFC).append({'x', 'y', 'z'}).data(), 3, ok, "xyz"},
        {"non-final block ending the input", stored(0, 3, 0xFFFC).append({'x', 'y', 'z'}).data(), 4,
         "input overflow"},
        {"NLEN not the complement", stored(1, 3, 0xFFFD).append({'x', 'y', 'z'}).trailer().data(), 3,
         "invalide uncompressed block"},
        {"data past the input end", stored(1, 8, 0xFFF7).append({'x', 'y', 'z'}).data(), 8,
         "invalide uncompressed block"},
        {"larger than the room left", stored(1, 3, 0xFFFC).append({'x', 'y', 'z'}).trailer().data(), 2, ""},
        {"after a literal, from the next whole byte",
         BitWriter().bits(0, 1).bits(1, 2).fixed('a').fixed(256).bits(1, 1).bits(0, 2).align().bits(1, 16).bits(0xFFFE, 16)
             .append({'q'}).trailer().data(),
         2, ok, "aq"},
        {"block type 3", BitWriter().bits(1, 1).bits(3, 2).padding(16).data(), 1, "unknown block type"},
    });
}

namespace {

// Header of a final dynamic block: HLIT 257, HDIST 1, and the code length code
// lengths in transmission order.
BitWriter dynamicHeader(std::initializer_list<unsigned> codeLengthLengths)
{
    BitWriter w;
    w.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(static_cast<unsigned>(codeLengthLengths.size()) - 4, 4);
    for (unsigned length : codeLengthLengths)
        w.bits(length, 3);
    return w;
}

// Code length code for the symbols 1, 2, 17 and 18, two bits each
// (1: 00, 2: 01, 17: 10, 18: 11); HCLEN 18 reaches symbol 1.
BitWriter fourCodeLengths()
{
    //                   16 17 18 0  8  7  9  6  10 5  11 4  12 3  13 2  14 1
    return dynamicHeader({0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2});
}

// A literal code with symbol 0 as '0' and the end code as '10'; '11' starts
// no code. One distance code of length 1.
BitWriter incompleteLiteralCode()
{
    return fourCodeLengths()
        .code(0, 2)                 // symbol 0: length 1
        .code(3, 2).bits(127, 7)    // 138 zeros
        .code(3, 2).bits(106, 7)    // 117 zeros: symbols 1..255
        .code(1, 2)                 // end code: length 2
        .code(0, 2);                // distance 0: length 1
}

// An incomplete literal code whose longer codes need a second-level table:
// 'a' is '0', the end code '100000000000' (12 bits) and 'b'
// '1000000000010' (13 bits), the two sharing their first 11 bits; the rest
// of the code space starts no code. One distance code of length 1.
BitWriter incompleteLongLiteralCode()
{
    // Code length code (complete): 1, 17 and 18 in two bits (00, 01, 10), 12
    // and 13 in three (110, 111).
    //                   16 17 18 0  8  7  9  6  10 5  11 4  12 3  13 2  14 1
    return dynamicHeader({0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 0, 0, 2})
        .code(2, 2).bits(86, 7)  // 97 zeros
        .code(0, 2)              // 'a': length 1
        .code(7, 3)              // 'b': length 13
        .code(2, 2).bits(127, 7) // 138 zeros
        .code(2, 2).bits(8, 7)   // 19 zeros: up to 255
        .code(6, 3)              // end code: length 12
        .code(0, 2);             // distance 0: length 1
}

} // namespace

TEST(InflatorEdge, DynamicBlocks)
{
    // HCLEN 4: the code lengths of 16, 17, 18 and 0 only (17: '0', 18: '1'),
    // then 258 zeros: the literal code is empty and the first symbol matches
    // nothing, which is known once 15 bits could be read. The header takes 45
    // bits; 60 are needed.
    BitWriter hclen4 = dynamicHeader({0, 1, 1, 0}).code(1, 1).bits(127, 7).code(1, 1).bits(109, 7);
    // After the two header bytes, 8 bytes give 57 usable bits and 9 bytes 65.
    const Bytes hclen4Short = BitWriter(hclen4).padding(2 + 8 - hclen4.data().size()).data();
    const Bytes hclen4Long = BitWriter(hclen4).padding(2 + 9 - hclen4.data().size()).data();

    runCases({
        {"incomplete code decodes its codes", BitWriter(incompleteLiteralCode()).code(0, 1).code(2, 2).trailer().data(),
         4, ok, std::string(1, '\0')},
        // Once near the ends of input and output, once far from them, where the
        // code lengths and the symbols are read by the unchecked loops.
        {"incomplete code with long codes",
         BitWriter(incompleteLongLiteralCode()).code(0, 1).code(4098, 13).code(0, 1).code(4098, 13).code(4098, 13)
             .code(2048, 12).trailer().data(),
         5, ok, "ababb"},
        {"incomplete code with long codes, far from the ends",
         BitWriter(incompleteLongLiteralCode()).code(0, 1).code(4098, 13).code(0, 1).code(4098, 13).code(4098, 13)
             .code(2048, 12).trailer().padding(600).data(),
         5000, ok, "ababb"},
        {"HCLEN 4, input ends before 15 bits", hclen4Short, 1, "input overflow"},
        {"HCLEN 4, 15 bits to read", hclen4Long, 1, "invalide Huffman code"},
    });
}

TEST(InflatorEdge, InvalidHuffmanData)
{
    // Each stream is padded, so that the failure comes from the data and not from
    // the input's end; each runs once near the output's end and once far from it.
    const std::vector<std::pair<const char*, BitWriter>> streams = {
        {"length symbol 286", BitWriter().bits(1, 1).bits(1, 2).fixed('a').fixed(286)},
        {"length symbol 287", BitWriter().bits(1, 1).bits(1, 2).fixed('a').fixed(287)},
        {"distance symbol 30", BitWriter().bits(1, 1).bits(1, 2).fixed('a').fixed(257).distance(30)},
        {"distance symbol 31", BitWriter().bits(1, 1).bits(1, 2).fixed('a').fixed(257).distance(31)},
        {"code that matches nothing", incompleteLiteralCode().code(0, 1).code(3, 2)},
        {"over-full code length code", dynamicHeader({1, 1, 1, 0})},
        {"over-full literal code", fourCodeLengths()
                                       .code(0, 2).code(0, 2).code(0, 2) // three codes of length 1
                                       .code(3, 2).bits(127, 7).code(3, 2).bits(106, 7)},
        {"repeat with nothing before it", dynamicHeader({1, 0, 0, 1}).code(1, 1).bits(0, 2)},
        {"repeat past HLIT + HDIST", dynamicHeader({0, 1, 1, 0}).code(1, 1).bits(127, 7).code(1, 1).bits(127, 7)},
    };
    const char* const messages[] = {"invalide length code",  "invalide length code",
                                    "invalide distance code", "invalide distance code",
                                    "invalide Huffman code",  "invalide Huffman code lengths",
                                    "invalide Huffman code lengths", "invalide code length repeat",
                                    "invalide code length repeat"};
    for (size_t i = 0; i < streams.size(); ++i)
        for (size_t declared : {size_t(4), size_t(5000)}) {
            SCOPED_TRACE(std::string(streams[i].first) + ", declared " + std::to_string(declared));
            std::string output;
            EXPECT_EQ(decode(BitWriter(streams[i].second).padding(32).data(), declared, &output), messages[i]);
        }
}

TEST(InflatorEdge, FastLoopReadsNothingPastTheInput)
{
    // A dynamic block of an incomplete literal code with long codes, ending
    // 87 bytes in, found by the fuzz target: its first step after entering the
    // fast loop with an empty bit buffer took two literals, a length and a
    // distance of long codes, and loaded a word starting at the input's end.
    // The stream is held in a buffer of exactly its size, so that the
    // sanitizers see any read past it.
    const Bytes stream = {
        0x78, 0x01, 0xac, 0xc1, 0x07, 0x5c, 0x08, 0x88, 0xff, 0x38, 0x7c, 0xe3, 0xac, 0x38, 0x9c, 0x5c, 0x21, 0x3b,
        0x7b, 0x9d, 0xbd, 0x49, 0x46, 0x88, 0x93, 0xbd, 0xd7, 0x67, 0x73, 0x21, 0x3a, 0x94, 0x6c, 0x0e, 0x97, 0xcc,
        0x14, 0x21, 0x9d, 0x75, 0xc4, 0xc9, 0xde, 0x44, 0x46, 0x32, 0xb2, 0xd7, 0x21, 0xd9, 0x33, 0xe3, 0x42, 0x89,
        0x9c, 0x9e, 0xb8, 0xdf, 0xf7, 0xff, 0xfb, 0xfe, 0x5e, 0xcf, 0xeb, 0x79, 0x9e, 0xe9, 0xdf, 0xff, 0xf7, 0x7f,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xee, 0x3f, 0xeb, 0xcc, 0xcd, 0x3e, 0xde};
    ASSERT_EQ(stream.capacity(), stream.size());
    std::string output;
    EXPECT_EQ(decode(stream, 0x40000, &output), "input overflow");
}
