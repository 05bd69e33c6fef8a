// zlib as the reference implementation for tests and benchmarks: it compresses
// the inputs of the decoder and writes compressed Manhunt 2 files.
#pragma once

#include "tests/support/Files.h"

#include <zlib.h>

namespace korvel_test {

// A complete zlib stream (header, deflate data, Adler-32 trailer) of `data`,
// compressed at `level` 0-9 with one of zlib's strategies (Z_DEFAULT_STRATEGY,
// Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED).
Bytes zlibCompress(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY);

// zlib's own decoding of a zlib stream into exactly `size` bytes.
Bytes zlibUncompress(const Bytes& stream, size_t size);

} // namespace korvel_test
