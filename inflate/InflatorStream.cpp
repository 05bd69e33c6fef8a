// Reads the zlib header, copies the compressed rest of the source into memory
// and decodes it into the stream's own buffer.
#include "inflate/InflatorStream.h"

#include "core/RsString.h"
#include "inflate/Inflator.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// One deflate byte never decodes to more than 1032 bytes (a 258-byte match
// takes at least 2 bits), so a larger declared size cannot be filled and is
// refused before anything is allocated.
unsigned checkedSize(RsInStream& source, unsigned size)
{
    const unsigned available = source.remaining();
    if (static_cast<uint64_t>(size) > static_cast<uint64_t>(available) * 1032)
        throw RsString("decompressed size %u is more than %u compressed bytes can hold", 80, size, available);
    return size;
}

} // namespace

InflatorStream::InflatorStream(RsInStream& source, unsigned size) : BufferStream(checkedSize(source, size))
{
    unsigned char header[2];
    source.read(header, 2);
    if (!isZlibHeader(header[0], header[1]))
        throw RsString("not deflated data");

    const unsigned remaining = source.remaining();
    std::unique_ptr<unsigned char[]> buffer;
    if (remaining != 0) {
        buffer.reset(new (std::nothrow) unsigned char[remaining]);
        if (!buffer)
            throw RsString("failed to alocate %u bytes for inflator buffer", 64, remaining);
        source.read(buffer.get(), remaining);
    }

    // The decoder's tables are large; they live on the heap while it runs.
    std::unique_ptr<Inflator> inflator(new Inflator);
    const size_t produced = inflator->inflate(buffer.get(), remaining, bytes(), size);
    // Data that ends early leave the rest of the declared size, which the
    // readers still parse: zeros, never leftover memory (nor the few bytes
    // the decoder's word copies may have put past the end).
    if (produced < size)
        std::memset(bytes() + produced, 0, size - produced);
    seek(static_cast<unsigned>(produced));
}
