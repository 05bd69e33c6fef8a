// Compressing is the slow half of writing a compressed dictionary: libdeflate
// packs DXT blocks at a third to a quarter of the speed they inflate. A large
// input is therefore cut into pieces compressed at the same time on every
// core, as pigz does. Each piece becomes a raw deflate stream of its own; its final
// block is made an ordinary one and followed by an empty stored block, whose
// header pads the stream to a byte boundary, so the next piece's stream can
// follow it directly and the whole is one deflate stream. libdeflate always
// closes its streams, so where a piece's final block starts and where its
// last bit lies is found by decoding the piece with the project's inflater,
// which also proves it whole. A piece can't refer back into the one before:
// that costs a few per mille of size at a piece of a mebibyte.
//
// The pieces depend on the input alone, so the output does not depend on the
// number of cores.
#include "deflate/ZlibCompress.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "core/RsStream.h"
#include "core/RsString.h"
#include "core/WorkThreads.h"
#include "inflate/Inflator.h"

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

Compressor makeCompressor(int level)
{
    Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        throw RsString("failed to set up the zlib compressor at level %u", 64, static_cast<unsigned>(level));
    return compressor;
}

std::unique_ptr<uint8_t[]> allocate(size_t size)
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer || size > 0xFFFFFFFFu)
        throw RsString("failed to alocate %u bytes for compressing", 64,
                       size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(size));
    return buffer;
}

// The empty stored block that ends a piece: a 3-bit header (not final, type
// 0), zero bits up to the next byte, then LEN 0 and NLEN 0xFFFF.
constexpr unsigned syncTrailerBytes = 4;
const uint8_t syncLengths[syncTrailerBytes] = {0x00, 0x00, 0xFF, 0xFF};
// Zero bytes after a piece's stream while it is decoded: the inflater never
// uses the last input byte whole, and a stored block needs bytes after it.
constexpr unsigned decodeSlack = 8;

// One worker's tools, made once and used for every piece it takes.
class PieceCompressor {
public:
    explicit PieceCompressor(int level)
        : compressor(makeCompressor(level)), scratch(allocate(zlibPieceBytes + 1))
    {
    }

    // Compresses data[0..size) (size <= zlibPieceBytes) into `stream` as a raw
    // deflate stream that, unless `last`, ends on a byte boundary without a
    // final block.
    void compress(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& stream)
    {
        const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size);
        try {
            stream.assign(bound + decodeSlack + syncTrailerBytes, 0);
        } catch (const std::bad_alloc&) {
            throw RsString("failed to alocate %u bytes for compressing", 64, static_cast<unsigned>(bound));
        }
        const size_t written = libdeflate_deflate_compress(compressor.get(), data, size, stream.data(), bound);
        if (written == 0)
            throw RsString("failed to compress %u bytes", 64, static_cast<unsigned>(size));
        if (last) {
            stream.resize(written);
            return;
        }
        // libdeflate may leave trial output past the stream's end.
        std::fill(stream.begin() + static_cast<std::ptrdiff_t>(written), stream.end(), uint8_t(0));
        // One byte of room past the piece: decoding stops at the end of the
        // final block, not when the output is full inside it.
        if (inflator.inflate(stream.data(), written + decodeSlack, scratch.get(), zlibPieceBytes + 1) != size)
            throw RsString("failed to compress %u bytes", 64, static_cast<unsigned>(size));
        const uint64_t finalBlock = inflator.lastBlockBit();
        const uint64_t end = inflator.endBit();
        stream[finalBlock / 8] &= static_cast<uint8_t>(~(1u << (finalBlock % 8)));
        // The bits after `end` are libdeflate's zero padding and the zeroed
        // slack, so the stored block's header and its padding are in place.
        const size_t aligned = static_cast<size_t>((end + 3 + 7) / 8);
        stream[end / 8] &= static_cast<uint8_t>((1u << (end % 8)) - 1);
        std::copy(syncLengths, syncLengths + syncTrailerBytes, stream.begin() + aligned);
        stream.resize(aligned + syncTrailerBytes);
    }

private:
    Compressor compressor;
    Inflator inflator;
    std::unique_ptr<uint8_t[]> scratch;
};

// The two header bytes libdeflate writes for `level` (RFC 1950): deflate
// with a 32 KiB window, the level's class, and the check bits.
void writeZlibHeader(RsOutStream& out, int level)
{
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned cmf = 0x78;
    unsigned flg = levelClass << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    const uint8_t header[2] = {static_cast<uint8_t>(cmf), static_cast<uint8_t>(flg)};
    out.write(header, 2);
}

void writeInPieces(RsOutStream& out, const uint8_t* data, unsigned size, int level)
{
    const size_t pieceCount = (static_cast<size_t>(size) + zlibPieceBytes - 1) / zlibPieceBytes;
    std::vector<std::vector<uint8_t>> streams(pieceCount);
    // One compressor per thread of the pool, made on its first piece.
    std::mutex spareLock;
    std::vector<std::unique_ptr<PieceCompressor>> spare;
    forEachOnThreads(pieceCount, 0, [&](size_t i) {
        std::unique_ptr<PieceCompressor> pieces;
        {
            std::lock_guard<std::mutex> hold(spareLock);
            if (!spare.empty()) {
                pieces = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!pieces)
            pieces = std::make_unique<PieceCompressor>(level);
        const size_t first = i * zlibPieceBytes;
        const size_t length = std::min(zlibPieceBytes, size - first);
        pieces->compress(data + first, length, i + 1 == pieceCount, streams[i]);
        std::lock_guard<std::mutex> hold(spareLock);
        spare.push_back(std::move(pieces));
    });

    writeZlibHeader(out, level);
    for (const std::vector<uint8_t>& stream : streams)
        out.write(stream.data(), static_cast<unsigned>(stream.size()));
    uint8_t adler[4];
    storeBE32(adler, libdeflate_adler32(1, data, size));
    out.write(adler, 4);
}

} // namespace

void writeZlibStream(RsOutStream& out, const uint8_t* data, unsigned size, int level)
{
    if (size > zlibPieceBytes) {
        writeInPieces(out, data, size, level);
        return;
    }
    // One piece: libdeflate's own zlib stream, in one call.
    Compressor compressor = makeCompressor(level);
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    std::unique_ptr<uint8_t[]> stream = allocate(bound);
    const size_t written = libdeflate_zlib_compress(compressor.get(), data, size, stream.get(), bound);
    // The bound always suffices; a zero would mean it did not.
    if (written == 0)
        throw RsString("failed to compress %u bytes", 64, size);
    out.write(stream.get(), static_cast<unsigned>(written));
}
