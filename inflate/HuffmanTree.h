// Canonical Huffman codes of deflate (RFC 1951) as look-up tables. One look-up
// of the next rootBits input bits gives a symbol with its code length, and for
// longer codes a pointer to a subtable indexed by the bits that follow.
#pragma once

#include <cstdint>

// A table entry is 32 bits:
//   bits 0-7   bits to consume for the symbol at this level: the code bits, plus
//              the extra bits of a length or distance symbol; for a subtable
//              pointer the root bits
//   bits 8-11  code bits at this level (a subtable's entries count only the bits
//              after the root); for a subtable pointer the subtable's index bits
//   bits 12-15 kind of an exceptional entry (bit 15 set), zero otherwise
//   bits 16-30 value: literal byte, length or distance base, code length symbol,
//              or the subtable's first entry
//   bit 31     the entry is a literal byte
namespace HuffmanEntry {
constexpr uint32_t literal = 0x80000000u;
constexpr uint32_t exceptional = 0x8000u;
constexpr uint32_t kindMask = 0xF000u;
constexpr uint32_t subtable = 0x8000u;
constexpr uint32_t endOfBlock = 0x9000u;
// Bits that start no code of an incomplete code set.
constexpr uint32_t noMatch = 0xA000u;
// Codes that deflate reserves: length symbols 286, 287 and distance symbols 30, 31.
constexpr uint32_t reserved = 0xB000u;

inline unsigned totalBits(uint32_t entry) { return entry & 0xFF; }
inline unsigned codeBits(uint32_t entry) { return (entry >> 8) & 0xF; }
inline unsigned value(uint32_t entry) { return (entry >> 16) & 0x7FFF; }
inline uint32_t make(unsigned value, unsigned extraBits) { return (static_cast<uint32_t>(value) << 16) | extraBits; }
} // namespace HuffmanEntry

// The longest code deflate allows.
constexpr unsigned maxCodeBits = 15;

// A decoding table. Every subtable holds at least one code longer than the root
// bits, so the capacity is the root table plus one largest subtable per symbol.
template <unsigned RootBits, unsigned Symbols, unsigned MaxBits>
struct HuffmanTree {
    static constexpr unsigned rootBits = RootBits;
    static constexpr unsigned capacity =
        (1u << RootBits) + (MaxBits > RootBits ? Symbols << (MaxBits - RootBits) : 0);
    uint32_t entries[capacity];
};

using LiteralTree = HuffmanTree<11, 288, maxCodeBits>;
using DistanceTree = HuffmanTree<8, 32, maxCodeBits>;
using CodeLengthTree = HuffmanTree<7, 19, 7>;

// The two codes of a compressed block, side by side so that the decoder
// reaches both from one address.
struct BlockCodes {
    LiteralTree literals;
    DistanceTree distances;
};

// Fills a decoding table from the code lengths of symbols 0..n-1 (0: no code).
// symbolEntries[i] is the entry of symbol i without its code bits. Incomplete
// code sets are accepted (the unused codes decode as noMatch); an over-full set
// fails with "invalide Huffman code lengths".
void buildTree(uint32_t* entries, unsigned rootBits, unsigned capacity, const uint8_t* lengths, unsigned n,
               const uint32_t* symbolEntries);

template <unsigned R, unsigned S, unsigned M>
void buildTree(HuffmanTree<R, S, M>& tree, const uint8_t* lengths, unsigned n, const uint32_t* symbolEntries)
{
    buildTree(tree.entries, R, HuffmanTree<R, S, M>::capacity, lengths, n, symbolEntries);
}
