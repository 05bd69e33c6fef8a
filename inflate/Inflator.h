// The deflate decoder (RFC 1951) of compressed Manhunt 2 dictionaries. It
// decodes a whole input held in memory into an output buffer of known size; the
// output buffer itself is the window for back-references.
#pragma once

#include "inflate/HuffmanTree.h"

#include <cstddef>
#include <cstdint>

class Inflator {
public:
    Inflator();
    virtual ~Inflator();
    Inflator(const Inflator&) = delete;
    Inflator& operator=(const Inflator&) = delete;

    // Decodes the raw deflate data in[0..inSize) into out[0..outSize) and returns
    // the number of bytes produced. Decoding stops without error as soon as the
    // output is full, even inside a block, or when the final block ends; input
    // after that is not looked at. Of the last input byte only its first bit can
    // be used (the byte after it is the first byte of the zlib trailer in every
    // well-formed file). Failures are thrown as RsString.
    size_t inflate(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize);

    // After inflate(): the input bit (counted from the first bit of `in`) at
    // which the last block decoded starts, and the bit after the last one
    // used. When decoding ended with the final block, these are where a
    // stream's final block lies and where the stream ends.
    uint64_t lastBlockBit() const { return blockStartBit; }
    uint64_t endBit() const { return consumedBits(); }

private:
    uint64_t consumedBits() const { return 8 * static_cast<uint64_t>(next - begin) - bitCount; }
    void need(unsigned bits) const;
    void refill();
    unsigned readBits(unsigned n);
    uint32_t decodeSymbol(const uint32_t* table, unsigned rootBits);
    void decodeTrees();
    void inflateBlockData(const BlockCodes& codes);
    void inflateRemainingSymbols(const BlockCodes& codes);
    void inflateStoredBlock();

    uint64_t bitBuffer;
    unsigned bitCount; // valid bits in bitBuffer, next bit in bit 0
    const unsigned char* begin;
    const unsigned char* next; // next input byte not yet loaded
    const unsigned char* end;
    uint64_t bitLimit; // how many input bits may be used
    unsigned char* outBegin;
    unsigned char* outNext;
    unsigned char* outEnd;
    bool finalBlock;
    unsigned blockType;
    uint64_t blockStartBit;
    BlockCodes blockCodes;
    CodeLengthTree codeLengthTree;
};

// The zlib stream header (RFC 1950): deflate with a window of at most 32 KiB,
// no preset dictionary, and a valid check value.
bool isZlibHeader(unsigned char cmf, unsigned char flg);

// Checks the two-byte zlib header at in and decodes the deflate data after it
// into out; the Adler-32 trailer is neither read nor checked. Returns the number
// of bytes produced. A bad header fails with "not deflated data".
size_t inflateZlib(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize);
