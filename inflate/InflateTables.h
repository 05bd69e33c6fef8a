// The constant tables of deflate decoding (RFC 1951 sections 3.2.5 to 3.2.7),
// built once at program start and only read afterwards.
#pragma once

#include "inflate/HuffmanTree.h"

#include <cstdint>

// Base values and extra bits of the length or distance codes.
struct ExtraBitsTable {
    uint8_t bits[30];
    uint16_t base[30];
};

// Codes come in groups of `group` with the same number of extra bits, the first
// group without any; the first code stands for `first`.
void buildExtraBitsTable(ExtraBitsTable& table, unsigned group, unsigned first);

struct InflateTables {
    InflateTables();

    ExtraBitsTable lengthTable;   // length symbols 257..285
    ExtraBitsTable distanceTable; // distance symbols 0..29
    // Entries without code bits, per symbol (see HuffmanEntry).
    uint32_t literalSymbols[288];
    uint32_t distanceSymbols[32];
    uint32_t codeLengthSymbols[19];
    // The fixed codes of block type 1.
    BlockCodes fixedCodes;
};

extern const InflateTables inflateTables;

// Order in which a dynamic block header sends the code lengths of the code
// length alphabet.
extern const uint8_t codeLengthOrder[19];
