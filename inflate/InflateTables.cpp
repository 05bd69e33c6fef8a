// Builds the length and distance tables, the symbol entries of the three
// alphabets and the fixed codes of deflate.
#include "inflate/InflateTables.h"

// decodeTrees reads only the first 4 to 19 of these and leaves the rest at zero, so a header that
// sends 4 sets just symbols 16, 17, 18 and 0.
const uint8_t codeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void buildExtraBitsTable(ExtraBitsTable& table, unsigned group, unsigned first)
{
    for (unsigned i = 0; i < group; ++i)
        table.bits[i] = 0;
    // The quotient starts at 0, so the second group has no extra bits either: with groups of 4,
    // entry 8 is the first with one.
    for (unsigned i = 0; i < 30 - group; ++i)
        table.bits[group + i] = static_cast<uint8_t>(i / group);
    // Each base follows the last value its predecessor reaches: lengths run 3 to 10 singly, then
    // 11 with one extra bit covers 11 and 12, so the next base is 13.
    unsigned base = first;
    for (unsigned i = 0; i < 30; ++i) {
        table.base[i] = static_cast<uint16_t>(base);
        base += 1u << table.bits[i];
    }
}

InflateTables::InflateTables()
{
    buildExtraBitsTable(lengthTable, 4, 3);
    // Length symbol 285 stands for 258 alone, not for 227 plus 5 extra bits.
    lengthTable.bits[28] = 0;
    // The running sum left 259 here, so this must come after the fill.
    lengthTable.base[28] = 258;
    buildExtraBitsTable(distanceTable, 2, 1);

    for (unsigned i = 0; i < 256; ++i)
        literalSymbols[i] = HuffmanEntry::literal | HuffmanEntry::make(i, 0);
    literalSymbols[256] = HuffmanEntry::endOfBlock;
    // The low byte holds only extra bits until buildTree adds the code length to it and to bits
    // 8-11: base 11 with one extra bit and a 7-bit code gets 8 and 7.
    for (unsigned i = 0; i < 29; ++i)
        literalSymbols[257 + i] = HuffmanEntry::make(lengthTable.base[i], lengthTable.bits[i]);
    literalSymbols[286] = literalSymbols[287] = HuffmanEntry::reserved;
    for (unsigned i = 0; i < 30; ++i)
        distanceSymbols[i] = HuffmanEntry::make(distanceTable.base[i], distanceTable.bits[i]);
    distanceSymbols[30] = distanceSymbols[31] = HuffmanEntry::reserved;
    for (unsigned i = 0; i < 19; ++i)
        codeLengthSymbols[i] = HuffmanEntry::make(i, 0);

    uint8_t lengths[288];
    for (unsigned i = 0; i < 144; ++i)
        lengths[i] = 8;
    for (unsigned i = 144; i < 256; ++i)
        lengths[i] = 9;
    for (unsigned i = 256; i < 280; ++i)
        lengths[i] = 7;
    for (unsigned i = 280; i < 288; ++i)
        lengths[i] = 8;
    // Symbols 286 and 287 get codes too, which makes the set complete.
    buildTree(fixedCodes.literals, lengths, 288, literalSymbols);
    for (unsigned i = 0; i < 32; ++i)
        lengths[i] = 5;
    buildTree(fixedCodes.distances, lengths, 32, distanceSymbols);
}

const InflateTables inflateTables;
