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

} // namespace

void buildTree(uint32_t* entries, unsigned rootBits, unsigned capacity, const uint8_t* lengths, unsigned n,
               const uint32_t* symbolEntries)
{
    unsigned counts[maxCodeBits + 1] = {};
    for (unsigned i = 0; i < n; ++i)
        ++counts[lengths[i]];

    // Kraft: the codes of each length take their share of the code space; more
    // than all of it cannot be decoded. The same pass finds where each
    // length's symbols go when sorted by length, then by symbol, which is
    // the order of their codes.
    unsigned offsets[maxCodeBits + 1];
    offsets[0] = 0;
    offsets[1] = counts[0];
    int left = 1;
    unsigned longest = 0;
    for (unsigned length = 1; length <= maxCodeBits; ++length) {
        left = 2 * left - static_cast<int>(counts[length]);
        if (left < 0)
            throw RsString("invalide Huffman code lengths");
        if (length < maxCodeBits)
            offsets[length + 1] = offsets[length] + counts[length];
        if (counts[length] != 0)
            longest = length;
    }
    if (longest == 0) {
        // No code at all: every look-up fails.
        for (unsigned i = 0; i < (1u << rootBits); ++i)
            entries[i] = HuffmanEntry::noMatch;
        return;
    }

    uint16_t sorted[320];
    for (unsigned i = 0; i < n; ++i)
        sorted[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
    const uint16_t* symbol = sorted + counts[0];

    // The root table grows with the code length: at each length its entries
    // so far are doubled (a code of fewer bits fills every entry that starts
    // with it) and the codes of that length go in, once each. In a complete
    // set every entry ends up filled; in an incomplete one the entries no
    // code reaches stay noMatch.
    const unsigned rootSize = 1u << rootBits;
    const uint32_t noMatch = HuffmanEntry::noMatch;
    const bool incomplete = left != 0;
    if (incomplete)
        for (unsigned i = 0; i < rootSize; ++i)
            entries[i] = noMatch;
    unsigned reversed = 0; // the next code, first bit in bit 0
    unsigned length = 1;
    unsigned tableSize = 2;
    for (; length <= rootBits; ++length, tableSize *= 2) {
        if (length > 1)
            std::memcpy(entries + tableSize / 2, entries, tableSize / 2 * sizeof(uint32_t));
        for (unsigned c = counts[length]; c != 0; --c) {
            entries[reversed] = symbolEntries[*symbol++] + length * 0x101u;
            // A complete code set ends with the code of all ones, which has
            // no successor; no code can follow it.
            if (reversed == tableSize - 1) {
                for (; tableSize < rootSize; tableSize *= 2)
                    std::memcpy(entries + tableSize, entries, tableSize * sizeof(uint32_t));
                return;
            }
            reversed = nextReversedCode(reversed, length);
        }
    }
    if (length > longest)
        return;

    // Codes longer than the root bits go to subtables, one per run of codes
    // sharing their first rootBits bits. A run is as long as it takes to fill
    // the code space below those bits, up to the longest code.
    unsigned c = counts[length];
    while (c == 0)
        c = counts[++length];
    unsigned nextFree = rootSize;
    unsigned subStart = 0;
    unsigned subBits = 0;
    unsigned subPrefix = rootSize; // none yet
    for (;;) {
        const unsigned prefix = reversed & (rootSize - 1);
        if (prefix != subPrefix) {
            subBits = length - rootBits;
            unsigned used = c;
            while (used < (1u << subBits) && rootBits + subBits < longest) {
                ++subBits;
                used = 2 * used + counts[rootBits + subBits];
            }
            subStart = nextFree;
            if (subStart + (1u << subBits) > capacity)
                throw RsString("invalide Huffman code lengths");
            nextFree += 1u << subBits;
            if (incomplete)
                for (unsigned i = 0; i < (1u << subBits); ++i)
                    entries[subStart + i] = noMatch;
            entries[prefix] = HuffmanEntry::subtable | HuffmanEntry::make(subStart, rootBits) | (subBits << 8);
            subPrefix = prefix;
        }
        const unsigned subLength = length - rootBits;
        const uint32_t entry = symbolEntries[*symbol++] + subLength * 0x101u;
        for (unsigned i = reversed >> rootBits; i < (1u << subBits); i += 1u << subLength)
            entries[subStart + i] = entry;
        if (reversed == (1u << length) - 1 || (--c == 0 && length == longest))
            return;
        // The next code is this one plus one, then as many zeros appended as
        // its length needs, which in reversed order changes nothing.
        reversed = nextReversedCode(reversed, length);
        while (c == 0)
            c = counts[++length];
    }
}
