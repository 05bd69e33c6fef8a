// Decodes deflate data with a 64-bit bit buffer and table look-ups. Far from
// the ends of input and output a fast loop decodes without bounds checks; near
// them every symbol goes through the checked path, which counts input bits
// exactly: input is checked before every bit, also while bits of the last
// loaded byte are left, so once the last input byte has been loaded no
// further bit can be used: of that byte only its first bit. Which streams
// fail, and with which message, depends on that rule.
#include "inflate/Inflator.h"

#include "core/RsStream.h"
#include "core/RsString.h"
#include "inflate/InflateTables.h"

#include <cstring>

// The fast loop is built twice on x86 with GCC or Clang, once for processors
// with BMI2, and chosen at run time as libdeflate does.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KORVEL_INFLATE_BMI2 1
#else
#define KORVEL_INFLATE_BMI2 0
#endif
// The fast loop's speed moves by a few per cent with where its branches fall
// in the instruction cache's lines; starting it on a line of its own keeps
// that the same in every program the library is linked into. The rare paths
// (subtables, the end of a block, patterns shorter than a word) are marked
// so that the compiler lays them out of the way of the common ones.
#if defined(__GNUC__)
#define KORVEL_INFLATE_ALWAYS_INLINE inline __attribute__((always_inline))
#define KORVEL_INFLATE_NOINLINE __attribute__((noinline))
#define KORVEL_INFLATE_HOT __attribute__((aligned(64)))
#define KORVEL_INFLATE_LIKELY(x) __builtin_expect(!!(x), 1)
#define KORVEL_INFLATE_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define KORVEL_INFLATE_ALWAYS_INLINE inline
#define KORVEL_INFLATE_NOINLINE
#define KORVEL_INFLATE_HOT
#define KORVEL_INFLATE_LIKELY(x) (x)
#define KORVEL_INFLATE_UNLIKELY(x) (x)
#endif

namespace {

const char inputOverflow[] = "input overflow";
const char invalidCode[] = "invalide Huffman code";
const char invalidLengthCode[] = "invalide length code";
const char invalidDistanceCode[] = "invalide distance code";
const char invalidRepeat[] = "invalide code length repeat";

constexpr unsigned literalRootBits = LiteralTree::rootBits;
constexpr unsigned distanceRootBits = DistanceTree::rootBits;

// The code lengths of a dynamic block take at most 320 symbols of 7 code bits
// and 7 extra bits each, 560 bytes; a refill loads 8 bytes from up to 2 bytes
// after the last bit used.
constexpr ptrdiff_t codeLengthsInputMargin = 320 * 14 / 8 + 16;

// The fast loop loads eight input bytes at a time. A step consumes at most 70
// bits (two literals, then a length and a distance with their subtables and
// extra bits), and a refill loads up to 63 bits past the next bit to use, so a
// step (the first one after the refill on entry too, when the buffer may have
// been empty) loads nothing past (70 + 63) / 8 + 8 = 24 bytes after the input
// position it starts at. One step writes at most one match of 258 bytes,
// copied in 8-byte words that may run up to 7 bytes past its end, or for a
// short match past the three words written without a test.
constexpr ptrdiff_t fastInputMargin = 24;
constexpr ptrdiff_t fastOutputMargin = 258 + 8 + 16;

inline uint64_t loadLittleEndian64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void storeLittleEndian64(unsigned char* p, uint64_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    std::memcpy(p, &v, 8);
}

inline void copyWord(unsigned char* dst, const unsigned char* src)
{
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
}

inline uint64_t lowBits(uint64_t value, unsigned n) { return value & ((uint64_t(1) << n) - 1); }

} // namespace

Inflator::Inflator()
    : bitBuffer(0), bitCount(0), begin(nullptr), next(nullptr), end(nullptr), bitLimit(0), outBegin(nullptr),
      outNext(nullptr), outEnd(nullptr), finalBlock(false), blockType(0), blockStartBit(0)
{
}

Inflator::~Inflator() = default;

void Inflator::need(unsigned bits) const
{
    if (consumedBits() + bits > bitLimit)
        throw RsString(inputOverflow);
}

// Loads whole bytes while the buffer has room for them. Bits above bitCount are
// either zero or the true bits of the bytes not yet loaded, so OR-ing a byte in
// again gives the same bits.
void Inflator::refill()
{
    if (end - next >= 8) {
        bitBuffer |= loadLittleEndian64(next) << bitCount;
        next += 7 - (bitCount >> 3);
        bitCount |= 56;
        return;
    }
    while (bitCount < 56 && next < end) {
        bitBuffer |= uint64_t(*next++) << bitCount;
        bitCount += 8;
    }
}

unsigned Inflator::readBits(unsigned n)
{
    if (n == 0)
        return 0;
    need(n);
    if (bitCount < n)
        refill();
    unsigned v = static_cast<unsigned>(lowBits(bitBuffer, n));
    bitBuffer >>= n;
    bitCount -= n;
    return v;
}

// Decodes one symbol with all checks and consumes its code bits; the extra bits
// of a length or distance are left to the caller.
uint32_t Inflator::decodeSymbol(const uint32_t* table, unsigned rootBits)
{
    if (bitCount < maxCodeBits)
        refill();
    uint32_t entry = table[lowBits(bitBuffer, rootBits)];
    unsigned upperBits = 0;
    if ((entry & HuffmanEntry::kindMask) == HuffmanEntry::subtable) {
        upperBits = rootBits;
        entry = table[HuffmanEntry::value(entry) + lowBits(bitBuffer >> rootBits, HuffmanEntry::codeBits(entry))];
    }
    if ((entry & HuffmanEntry::kindMask) == HuffmanEntry::noMatch) {
        // Read bit by bit, the longest code would have been tried first.
        need(maxCodeBits);
        throw RsString(invalidCode);
    }
    const unsigned bits = upperBits + HuffmanEntry::codeBits(entry);
    need(bits);
    bitBuffer >>= bits;
    bitCount -= bits;
    return entry;
}

namespace {

// Reads the code lengths of a block's two codes, run-length coded by the code
// length code: symbols 0..15 are lengths, 16 repeats the last length 3..6
// times, 17 and 18 give runs of zeros. nextSymbol gives the next symbol,
// extraBits(n) the n extra bits after it.
template <class NextSymbol, class ExtraBits>
inline void readCodeLengths(uint8_t* lengths, unsigned total, NextSymbol nextSymbol, ExtraBits extraBits)
{
    unsigned num = 0;
    while (num < total) {
        const unsigned symbol = nextSymbol();
        if (symbol < 16) {
            lengths[num++] = static_cast<uint8_t>(symbol);
            continue;
        }
        unsigned repeat;
        uint8_t length = 0;
        if (symbol == 16) {
            repeat = extraBits(2) + 3;
            if (num == 0)
                throw RsString(invalidRepeat);
            length = lengths[num - 1];
        } else if (symbol == 17) {
            repeat = extraBits(3) + 3;
        } else {
            repeat = extraBits(7) + 11;
        }
        if (repeat > total - num)
            throw RsString(invalidRepeat);
        std::memset(lengths + num, length, repeat);
        num += repeat;
    }
}

} // namespace

void Inflator::decodeTrees()
{
    const unsigned literalCount = readBits(5) + 257;
    const unsigned distanceCount = readBits(5) + 1;
    const unsigned codeLengthCount = readBits(4) + 4;

    uint8_t lengths[320] = {};
    for (unsigned i = 0; i < codeLengthCount; ++i)
        lengths[codeLengthOrder[i]] = static_cast<uint8_t>(readBits(3));
    buildTree(codeLengthTree, lengths, 19, inflateTables.codeLengthSymbols);

    const unsigned total = literalCount + distanceCount;
    if (end - next >= codeLengthsInputMargin) {
        // Far from the end of the input no check for input can fail, and the
        // lengths are read from a local bit buffer, refilled once a symbol:
        // 14 bits hold a symbol's code and its extra bits.
        uint64_t bits = bitBuffer;
        unsigned count = bitCount;
        const unsigned char* in = next;
        auto nextSymbol = [&] {
            if (count < 14) {
                bits |= loadLittleEndian64(in) << count;
                in += 7 - (count >> 3);
                count |= 56;
            }
            const uint32_t entry = codeLengthTree.entries[lowBits(bits, CodeLengthTree::rootBits)];
            if ((entry & HuffmanEntry::kindMask) == HuffmanEntry::noMatch)
                throw RsString(invalidCode);
            const unsigned codeBits = HuffmanEntry::codeBits(entry);
            bits >>= codeBits;
            count -= codeBits;
            return HuffmanEntry::value(entry);
        };
        auto extraBits = [&](unsigned n) {
            const unsigned v = static_cast<unsigned>(lowBits(bits, n));
            bits >>= n;
            count -= n;
            return v;
        };
        readCodeLengths(lengths, total, nextSymbol, extraBits);
        bitBuffer = bits;
        bitCount = count;
        next = in;
    } else {
        readCodeLengths(
            lengths, total,
            [&] { return HuffmanEntry::value(decodeSymbol(codeLengthTree.entries, CodeLengthTree::rootBits)); },
            [&](unsigned n) { return readBits(n); });
    }
    buildTree(blockCodes.literals, lengths, literalCount, inflateTables.literalSymbols);
    buildTree(blockCodes.distances, lengths + literalCount, distanceCount, inflateTables.distanceSymbols);
}

namespace {

// Where the fast loop is: input and output positions and the bit buffer. The
// count of valid bits is its low byte only: the loop subtracts whole table
// entries from it (an entry's low byte is the bits it consumes), as libdeflate
// does, which spares masking every entry.
struct FastState {
    const unsigned char* in;
    uint64_t bits;
    uint32_t count;
    unsigned char* out;
};

[[noreturn]] KORVEL_INFLATE_NOINLINE void fail(const char* message) { throw RsString(message); }
[[noreturn]] KORVEL_INFLATE_NOINLINE void failDistance() { throw RsString(); }

// For a match distance d below 8: the multiplier that repeats its d bytes over
// a word, and the largest multiple of d up to 8, by which that word advances.
constexpr uint64_t patternMultiplier[8] = {0,
                                           0x0101010101010101ull,
                                           0x0001000100010001ull,
                                           0x0001000001000001ull,
                                           0x0000000100000001ull,
                                           0x0000010000000001ull,
                                           0x0001000000000001ull,
                                           0x0100000000000001ull};
constexpr uint8_t patternStep[8] = {0, 8, 8, 6, 8, 5, 6, 7};

// The low n bits of value. With BMI2 this is the one instruction bzhi, written
// out because GCC keeps the all-ones word of the plain form in a register
// through the whole loop, where registers are short.
template <bool Bmi2> KORVEL_INFLATE_ALWAYS_INLINE uint64_t takeBits(uint64_t value, unsigned n)
{
#if KORVEL_INFLATE_BMI2
    if constexpr (Bmi2) {
        uint64_t low;
        asm("bzhi %2, %1, %0" : "=r"(low) : "rm"(value), "r"(static_cast<uint64_t>(n)));
        return low;
    }
#endif
    return lowBits(value, n);
}

// Decodes symbols without bounds checks while input and output are at or
// before inFastEnd and outFastEnd (their margins before the ends), testing
// that once a step. Returns true when it decoded the end of the block.
// Inlined into one plain and one BMI2 function.
template <bool Bmi2>
KORVEL_INFLATE_ALWAYS_INLINE bool fastLoop(FastState& state, const unsigned char* inFastEnd, unsigned char* outStart,
                                           unsigned char* outFastEnd, const BlockCodes& codes)
{
    // Both tables are reached from the one address of codes.
    const uint32_t* literals = codes.literals.entries;
    auto distances = [&](uint64_t i) { return codes.distances.entries[i]; };
    const unsigned char* in = state.in;
    uint64_t bits = state.bits;
    uint32_t count = state.count;
    unsigned char* out = state.out;
    constexpr uint64_t literalMask = (uint64_t(1) << literalRootBits) - 1;
    constexpr uint64_t distanceMask = (uint64_t(1) << distanceRootBits) - 1;

    // Loads whole bytes up to at least 56 bits; the bytes above stay in the
    // buffer as they are and are loaded again later.
    auto refill = [&] {
        bits |= loadLittleEndian64(in) << (count & 63);
        in += 7 - ((count >> 3) & 7);
        count |= 56;
    };
    // An entry's low byte is the bits it takes; a shift only sees 6 bits.
    auto consume = [&](uint32_t entry) {
        bits >>= entry & 63;
        count -= entry;
    };
    // The value of a length or distance entry: base plus extra bits, read
    // from the bits before the entry was consumed. Bits 12 and 13 of such an
    // entry are zero, so the shift may take six bits from bit 8.
    auto withExtra = [](uint32_t entry, uint64_t saved) {
        return (entry >> 16) + static_cast<uint32_t>(takeBits<Bmi2>(saved, entry & 63) >> ((entry >> 8) & 63));
    };

    // Each step starts with at least 56 bits and the literal/length entry of
    // the next symbol already looked up, and ends with one refill. It decodes
    // up to three literals, or up to two literals and a match: two literals of
    // root-table codes take 22 bits, a length 20 with its extra bits, and 8
    // more let its distance be looked up before any refill. The distance
    // itself takes up to 28 bits and 11 more the look-up of the next symbol.
    bool blockEnd = false;
    refill();
    uint32_t entry = literals[bits & literalMask];
    do {
        uint64_t saved = bits;
        consume(entry);
        if (entry & HuffmanEntry::literal) {
            *out++ = static_cast<unsigned char>(entry >> 16);
            entry = literals[bits & literalMask];
            saved = bits;
            consume(entry);
            if (entry & HuffmanEntry::literal) {
                *out++ = static_cast<unsigned char>(entry >> 16);
                entry = literals[bits & literalMask];
                saved = bits;
                consume(entry);
                if (entry & HuffmanEntry::literal) {
                    *out++ = static_cast<unsigned char>(entry >> 16);
                    entry = literals[bits & literalMask];
                    refill();
                    continue;
                }
            }
        }
        if (KORVEL_INFLATE_UNLIKELY(entry & HuffmanEntry::exceptional)) {
            if ((entry & HuffmanEntry::kindMask) == HuffmanEntry::subtable) {
                // The root bits are consumed; the subtable takes the rest.
                entry = literals[(entry >> 16) + takeBits<Bmi2>(bits, (entry >> 8) & 0xF)];
                saved = bits;
                consume(entry);
                if (entry & HuffmanEntry::literal) {
                    *out++ = static_cast<unsigned char>(entry >> 16);
                    entry = literals[bits & literalMask];
                    refill();
                    continue;
                }
            }
            if (entry & HuffmanEntry::exceptional) {
                const uint32_t kind = entry & HuffmanEntry::kindMask;
                if (kind == HuffmanEntry::endOfBlock) {
                    blockEnd = true;
                    break;
                }
                fail(kind == HuffmanEntry::noMatch ? invalidCode : invalidLengthCode);
            }
        }

        // Length: code and extra bits left together.
        const uint32_t length = withExtra(entry, saved);

        // The refill keeps the bits already there, so the distance is looked
        // up first. A root-table distance takes up to 21 bits, one with a
        // subtable 28.
        entry = distances(bits & distanceMask);
        if (entry & HuffmanEntry::exceptional) {
            if (static_cast<uint8_t>(count) < 28 + literalRootBits)
                refill();
            if ((entry & HuffmanEntry::kindMask) == HuffmanEntry::subtable) {
                consume(entry);
                entry = distances((entry >> 16) + takeBits<Bmi2>(bits, (entry >> 8) & 0xF));
            }
            if (entry & HuffmanEntry::exceptional)
                fail((entry & HuffmanEntry::kindMask) == HuffmanEntry::noMatch ? invalidCode : invalidDistanceCode);
        } else if (static_cast<uint8_t>(count) < 21 + literalRootBits) {
            refill();
        }
        saved = bits;
        consume(entry);
        const size_t distance = withExtra(entry, saved);
        if (KORVEL_INFLATE_UNLIKELY(distance > static_cast<size_t>(out - outStart)))
            failDistance();

        // The next symbol's look-up and the refill overlap the copy.
        entry = literals[bits & literalMask];
        refill();

        const unsigned char* src = out - distance;
        unsigned char* dst = out;
        out += length;
        if (KORVEL_INFLATE_LIKELY(distance >= 8)) {
            // Most matches are short: three words without a loop test first.
            copyWord(dst, src);
            copyWord(dst + 8, src + 8);
            copyWord(dst + 16, src + 16);
            dst += 24;
            src += 24;
            while (dst < out) {
                copyWord(dst, src);
                dst += 8;
                src += 8;
            }
        } else {
            // A pattern shorter than a word repeats: one word of it is stored
            // at every multiple of the pattern that fits in a word.
            const uint64_t pattern =
                takeBits<Bmi2>(loadLittleEndian64(src), 8 * static_cast<unsigned>(distance)) * patternMultiplier[distance];
            const unsigned step = patternStep[distance];
            do {
                storeLittleEndian64(dst, pattern);
                dst += step;
            } while (dst < out);
        }
    } while (in <= inFastEnd && out <= outFastEnd);

    state.in = in;
    state.bits = bits;
    state.count = static_cast<uint8_t>(count);
    state.out = out;
    return blockEnd;
}

using FastLoop = bool (*)(FastState&, const unsigned char*, unsigned char*, unsigned char*, const BlockCodes&);

KORVEL_INFLATE_HOT bool fastLoopPlain(FastState& state, const unsigned char* inFastEnd, unsigned char* outStart,
                                      unsigned char* outFastEnd, const BlockCodes& codes)
{
    return fastLoop<false>(state, inFastEnd, outStart, outFastEnd, codes);
}

#if KORVEL_INFLATE_BMI2
// With BMI2 the variable shifts and masks of the bit buffer are one
// instruction each and need no count register; chosen when the processor
// has it.
KORVEL_INFLATE_HOT __attribute__((target("bmi2"))) bool fastLoopBmi2(FastState& state, const unsigned char* inFastEnd,
                                                                      unsigned char* outStart, unsigned char* outFastEnd,
                                                                      const BlockCodes& codes)
{
    return fastLoop<true>(state, inFastEnd, outStart, outFastEnd, codes);
}

FastLoop chooseFastLoop()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") ? fastLoopBmi2 : fastLoopPlain;
}
#else
FastLoop chooseFastLoop() { return fastLoopPlain; }
#endif

const FastLoop fastLoopOfThisProcessor = chooseFastLoop();

} // namespace

void Inflator::inflateBlockData(const BlockCodes& codes)
{
    // The fast loop runs while both margins are left; it works on local
    // copies, since stores through the output pointer could otherwise alias
    // the members.
    if (end - next >= fastInputMargin && outEnd - outNext >= fastOutputMargin) {
        FastState state{next, bitBuffer, bitCount, outNext};
        const bool blockEnd = fastLoopOfThisProcessor(state, end - fastInputMargin, outBegin,
                                                      outEnd - fastOutputMargin, codes);
        next = state.in;
        bitBuffer = state.bits;
        bitCount = state.count;
        outNext = state.out;
        if (blockEnd)
            return;
    }
    inflateRemainingSymbols(codes);
}

// The checked path for the symbols near the ends of input or output.
void Inflator::inflateRemainingSymbols(const BlockCodes& codes)
{
    for (;;) {
        if (outNext == outEnd)
            return;
        uint32_t entry = decodeSymbol(codes.literals.entries, literalRootBits);
        if (entry & HuffmanEntry::literal) {
            *outNext++ = static_cast<unsigned char>(entry >> 16);
            continue;
        }
        if ((entry & HuffmanEntry::kindMask) == HuffmanEntry::endOfBlock)
            return;
        if (entry & HuffmanEntry::exceptional)
            throw RsString(invalidLengthCode);
        const size_t length =
            HuffmanEntry::value(entry) + readBits(HuffmanEntry::totalBits(entry) - HuffmanEntry::codeBits(entry));
        entry = decodeSymbol(codes.distances.entries, distanceRootBits);
        if (entry & HuffmanEntry::exceptional)
            throw RsString(invalidDistanceCode);
        const size_t distance =
            HuffmanEntry::value(entry) + readBits(HuffmanEntry::totalBits(entry) - HuffmanEntry::codeBits(entry));
        if (distance > static_cast<size_t>(outNext - outBegin) || length > static_cast<size_t>(outEnd - outNext))
            throw RsString();
        const unsigned char* src = outNext - distance;
        for (size_t i = 0; i < length; ++i)
            *outNext++ = *src++;
    }
}

void Inflator::inflateStoredBlock()
{
    // The block starts at the first byte not yet loaded; bits left in the
    // current byte are dropped.
    const unsigned char* p = begin + (consumedBits() + 7) / 8;
    if (end - p < 5)
        throw RsString("uncompressed block header mising");
    const unsigned length = loadLE16(p);
    const unsigned lengthComplement = loadLE16(p + 2);
    p += 4;
    if (length != (lengthComplement ^ 0xFFFFu) || static_cast<size_t>(end - p) < length)
        throw RsString("invalide uncompressed block");
    if (length > static_cast<size_t>(outEnd - outNext))
        throw RsString();
    if (length != 0)
        std::memcpy(outNext, p, length);
    outNext += length;
    next = p + length;
    bitBuffer = 0;
    bitCount = 0;
}

size_t Inflator::inflate(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize)
{
    begin = next = in;
    end = in + inSize;
    bitLimit = inSize != 0 ? 8 * static_cast<uint64_t>(inSize) - 7 : 0;
    bitBuffer = 0;
    bitCount = 0;
    outBegin = outNext = out;
    outEnd = out + outSize;
    finalBlock = false;
    blockStartBit = 0;

    while (!finalBlock && outNext != outEnd) {
        blockStartBit = consumedBits();
        finalBlock = readBits(1) != 0;
        blockType = readBits(2);
        switch (blockType) {
        case 0:
            inflateStoredBlock();
            break;
        case 1:
            inflateBlockData(inflateTables.fixedCodes);
            break;
        case 2:
            decodeTrees();
            inflateBlockData(blockCodes);
            break;
        default:
            throw RsString("unknown block type");
        }
    }
    return static_cast<size_t>(outNext - outBegin);
}

bool isZlibHeader(unsigned char cmf, unsigned char flg)
{
    return (cmf * 256u + flg) % 31 == 0 && (cmf & 0x0F) == 8 && cmf <= 0x7F && (flg & 0x20) == 0;
}

size_t inflateZlib(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize)
{
    if (inSize < 2 || !isZlibHeader(in[0], in[1]))
        throw RsString("not deflated data");
    Inflator inflator;
    return inflator.inflate(in + 2, inSize - 2, out, outSize);
}
