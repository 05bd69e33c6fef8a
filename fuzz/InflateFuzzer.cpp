// Fuzz target: the deflate decoder, checked against zlib. An input is a 32-bit
// little-endian output size followed by a zlib stream. Every byte both
// decoders produce must agree, and a stream zlib decodes completely (trailer
// included) must decode to the same bytes here.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <zlib.h>

#include "core/RsString.h"
#include "fuzz/FuzzSupport.h"
#include "inflate/Inflator.h"

namespace {

// Output sizes stay below 1 MiB so that the decoder, not the allocator, is
// what gets exercised.
constexpr uint32_t outputSizeMask = 0xFFFFF;

struct ZlibResult {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
    bool complete = false;
};

ZlibResult zlibInflate(const unsigned char* in, size_t inSize, size_t outSize)
{
    ZlibResult result;
    // One byte more than asked for tells a longer stream from one that fits.
    result.bytes.reset(new unsigned char[outSize + 1]);
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK)
        std::abort();
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = result.bytes.get();
    stream.avail_out = static_cast<uInt>(outSize + 1);
    int status = inflate(&stream, Z_FINISH);
    result.complete = status == Z_STREAM_END;
    result.size = stream.total_out;
    inflateEnd(&stream);
    return result;
}

[[noreturn]] void mismatch(const char* what, size_t a, size_t b)
{
    std::fprintf(stderr, "==korvel== inflate disagrees with zlib: %s (%zu, %zu)\n", what, a, b);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    AllocationGuard guard(size, AllocationGuard::compressedExpansion);
    const size_t outSize = loadLE32(data) & outputSizeMask;
    const unsigned char* in = data + 4;
    const size_t inSize = size - 4;

    std::unique_ptr<unsigned char[]> out(new unsigned char[outSize]);
    size_t produced = 0;
    bool decoded = true;
    try {
        produced = inflateZlib(in, inSize, out.get(), outSize);
    } catch (const RsString&) {
        decoded = false;
    }
    if (produced > outSize)
        mismatch("more bytes than the output holds", produced, outSize);

    ZlibResult reference = zlibInflate(in, inSize, outSize);
    if (decoded) {
        size_t common = std::min(produced, reference.size);
        if (common != 0 && std::memcmp(out.get(), reference.bytes.get(), common) != 0)
            mismatch("different bytes", produced, reference.size);
    }
    if (reference.complete && reference.size <= outSize) {
        if (!decoded)
            mismatch("zlib decodes a stream that fails here", reference.size, outSize);
        if (produced != reference.size)
            mismatch("different lengths", produced, reference.size);
    }
    return 0;
}
