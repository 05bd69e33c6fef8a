// One call into libdeflate: the whole input is in memory, so the stream is
// compressed in one piece into a buffer of libdeflate's bound and written out.
#include "deflate/ZlibCompress.h"

#include <libdeflate.h>

#include <memory>
#include <new>

#include "core/RsStream.h"
#include "core/RsString.h"

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

} // namespace

void writeZlibStream(RsOutStream& out, const uint8_t* data, unsigned size, int level)
{
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        throw RsString("failed to set up the zlib compressor at level %u", 64, static_cast<unsigned>(level));
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[bound]);
    if (!stream || bound > 0xFFFFFFFFu)
        throw RsString("failed to alocate %u bytes for compressing", 64,
                       bound > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(bound));
    const size_t written = libdeflate_zlib_compress(compressor.get(), data, size, stream.get(), bound);
    // The bound always suffices; a zero would mean it did not.
    if (written == 0)
        throw RsString("failed to compress %u bytes", 64, size);
    out.write(stream.get(), static_cast<unsigned>(written));
}
