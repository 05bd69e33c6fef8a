// What every fuzz target shares: a guard that fails an input as soon as one
// allocation outgrows anything the input could fill, and the check that a
// written TXD reads back as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/RsStream.h"

// While it lives, any single allocation larger than the input could
// legitimately fill aborts with a stack trace: `expansion` times the input
// plus a little slack; and so does memory in use beyond `liveFactor` times
// that, which catches many small copies of one block. Deflate expands at most
// 1032 times, palettised pixels at most 8 times; a reader, the TXD writer and
// the collected output each hold a copy of the pixels.
class AllocationGuard {
public:
    static constexpr uint64_t compressedExpansion = 1100;
    static constexpr uint64_t plainExpansion = 64;
    static constexpr uint64_t slack = 2u << 20;
    static constexpr uint64_t liveFactor = 4;

    AllocationGuard(size_t inputSize, uint64_t expansion);
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;
};

// An output sink that keeps the bytes and fails a write of 0 bytes, as the
// file output does.
class CollectingOutStream : public RsOutStream {
public:
    void write(const void* data, unsigned count) override;

    std::vector<uint8_t> bytes;
};

// Reads the bytes back as a TXD file and aborts when they are not one: every
// dictionary a reader accepted must be written as a well-formed TXD.
void requireReadableTxd(const std::vector<uint8_t>& bytes, const char* reader);
