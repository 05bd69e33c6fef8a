// Builds the look-up tables of canonical Huffman codes. Codes are handed out in
// order of length and, within one length, of symbol (RFC 1951 section 3.2.2);
// deflate sends them first bit first, so tables are indexed by reversed codes.
#include "inflate/HuffmanTree.h"

#include "core/RsString.h"

#include <cstring>

namespace {

// The highest set bit of a non-zero value.
inline unsigned highestBit(unsigned value)
{
#if defined(__GNUC__)
    return 31 - static_cast<unsigned>(__builtin_clz(value));
#else
    unsigned bit = 0;
    while (value >>= 1)
        ++bit;
    return bit;
#endif
}

// The canonical code after `reversed` among codes of `length` bits, both
// first bit in bit 0: adding one to a code sets its last 0 bit and clears the
// 1 bits after it, and in reversed order the last bit is the highest.
// Appending zeros for a longer code changes nothing in this order.
inline unsigned nextReversedCode(unsigned reversed, unsigned length)
{
    const unsigned bit = 1u << highestBit(reversed ^ ((1u << length) - 1));
    return (reversed & (bit - 1)) | bit;
}

struct Code {
    uint16_t symbol;
    uint8_t length;
    uint16_t reversed; // the code, first bit in bit 0
};

} // namespace

void buildTree(uint32_t* entries, unsigned rootBits, unsigned capacity, const uint8_t* lengths, unsigned n,
               const uint32_t* symbolEntries)
{
    unsigned counts[maxCodeBits + 1] = {};
    for (unsigned i = 0; i < n; ++i)
        ++counts[lengths[i]];
    counts[0] = 0;

    // Kraft: the codes of each length take their share of the code space; more
    // than all of it cannot be decoded.
    int left = 1;
    for (unsigned length = 1; length <= maxCodeBits; ++length) {
        left = 2 * left - static_cast<int>(counts[length]);
        if (left < 0)
            throw RsString("invalide Huffman code lengths");
    }

    unsigned offsets[maxCodeBits + 2] = {};
    for (unsigned length = 1; length <= maxCodeBits; ++length)
        offsets[length + 1] = offsets[length] + counts[length];
    const unsigned total = offsets[maxCodeBits + 1];

    Code codes[320];
    for (unsigned i = 0; i < n; ++i)
        if (lengths[i] != 0)
            codes[offsets[lengths[i]]++].symbol = static_cast<uint16_t>(i);

    unsigned k = 0;
    unsigned reversed = 0;
    for (unsigned length = 1; length <= maxCodeBits; ++length)
        for (unsigned c = 0; c < counts[length]; ++c, ++k) {
            codes[k].length = static_cast<uint8_t>(length);
            codes[k].reversed = static_cast<uint16_t>(reversed);
            // A complete code set ends with the code of all ones, which has
            // no successor.
            if (k + 1 < total)
                reversed = nextReversedCode(reversed, length);
        }

    // The root table grows with the code length: at each length its entries
    // so far are doubled (a code of fewer bits fills every entry that starts
    // with it) and the codes of that length go in, once each. In a complete
    // set every entry ends up filled; in an incomplete one the entries no
    // code reaches stay noMatch.
    const unsigned rootSize = 1u << rootBits;
    const uint32_t noMatch = HuffmanEntry::noMatch;
    if (left != 0)
        for (unsigned i = 0; i < rootSize; ++i)
            entries[i] = noMatch;
    unsigned tableSize = 1;
    k = 0;
    for (unsigned length = 1; length <= rootBits; ++length) {
        std::memcpy(entries + tableSize, entries, tableSize * sizeof(uint32_t));
        tableSize *= 2;
        for (; k < total && codes[k].length == length; ++k)
            entries[codes[k].reversed] = symbolEntries[codes[k].symbol] + length * 0x101u;
    }

    unsigned nextFree = rootSize;
    unsigned subStart = 0;
    unsigned subBits = 0;
    unsigned subPrefix = rootSize; // none yet
    for (; k < total; ++k) {
        const Code& c = codes[k];
        const unsigned prefix = c.reversed & (rootSize - 1);
        if (prefix != subPrefix) {
            // Codes sharing their first rootBits bits follow each other, the
            // longest last: it sets the subtable's size.
            unsigned last = k;
            while (last + 1 < total && (codes[last + 1].reversed & (rootSize - 1)) == prefix)
                ++last;
            subBits = codes[last].length - rootBits;
            subStart = nextFree;
            if (subStart + (1u << subBits) > capacity)
                throw RsString("invalide Huffman code lengths");
            nextFree += 1u << subBits;
            for (unsigned i = 0; i < (1u << subBits); ++i)
                entries[subStart + i] = noMatch;
            entries[prefix] = HuffmanEntry::subtable | HuffmanEntry::make(subStart, rootBits) | (subBits << 8);
            subPrefix = prefix;
        }
        const unsigned length = c.length - rootBits;
        const uint32_t entry = symbolEntries[c.symbol] + length * 0x101u;
        for (unsigned i = c.reversed >> rootBits; i < (1u << subBits); i += 1u << length)
            entries[subStart + i] = entry;
    }
}
