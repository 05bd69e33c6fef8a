// zlib streams (RFC 1950) for the files Korvel writes back into games:
// compressed through libdeflate, whose output any zlib reader takes. Reading
// never comes here: the readers keep the project's own inflater.
#pragma once

#include <cstdint>

class RsOutStream;

// The compression level of the game files Korvel writes: libdeflate's 6 packs
// texture data within a few percent of its 12 at a fraction of the time.
constexpr int zlibDefaultLevel = 6;

// Writes `size` bytes of `data` to `out` as one zlib stream: the 2-byte
// header, the deflate data and the Adler-32 of the data. Throws RsString when
// the working memory can't be had.
void writeZlibStream(RsOutStream& out, const uint8_t* data, unsigned size, int level = zlibDefaultLevel);
