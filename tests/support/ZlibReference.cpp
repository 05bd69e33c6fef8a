// Compression and decompression through zlib for tests and benchmarks.
#include "tests/support/ZlibReference.h"

#include <stdexcept>

namespace korvel_test {

Bytes zlibCompress(const Bytes& data, int level, int strategy)
{
    // Zeroed allocator fields make zlib use its default allocation functions, so this must precede
    // deflateInit2.
    z_stream z = {};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // Compression is a single Z_FINISH call, so the buffer must hold the whole stream from the
    // start.
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked after deflateEnd, so the throw does not leak zlib's state.
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

Bytes zlibUncompress(const Bytes& stream, size_t size)
{
    Bytes out(size);
    uLongf outSize = static_cast<uLongf>(size);
    if (uncompress(out.data(), &outSize, stream.data(), static_cast<uLong>(stream.size())) != Z_OK)
        throw std::runtime_error("uncompress failed");
    // uncompress sets outSize to the decoded length, so a shorter result shrinks the vector; a
    // longer one fails above.
    out.resize(outSize);
    return out;
}

} // namespace korvel_test
