// zlib streams (RFC 1950) for the files Korvel writes back into games:
// compressed through libdeflate, whose output any zlib reader takes. Reading
// never comes here: the readers keep the project's own inflater.
#pragma once

#include <cstddef>
#include <cstdint>

class RsOutStream;

// The compression level of the game files Korvel writes: DXT blocks pack
// poorly at any level, and libdeflate's fastest one comes within a few
// percent of its default in a fraction of the time, which otherwise would
// dominate writing a compressed dictionary.
constexpr int zlibDefaultLevel = 1;

// Inputs larger than this are compressed in pieces of this size, on as many
// cores as there are pieces.
constexpr size_t zlibPieceBytes = size_t(1) << 20;

// Writes `size` bytes of `data` to `out` as one zlib stream: the 2-byte
// header, the deflate data and the Adler-32 of the data. Throws RsString when
// the working memory can't be had.
void writeZlibStream(RsOutStream& out, const uint8_t* data, unsigned size, int level = zlibDefaultLevel);
