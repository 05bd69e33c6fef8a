// A memory stream filled by decoding a zlib stream: compressed Manhunt 2
// dictionaries are decoded whole and then parsed like any memory stream.
#pragma once

#include "core/BufferStream.h"

class InflatorStream : public BufferStream {
public:
    // Decodes the zlib stream from the position of `source` to its end into
    // `size` bytes and leaves the position at the end of the decoded data.
    InflatorStream(RsInStream& source, unsigned size);
};
