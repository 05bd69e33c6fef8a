// Chunk headers and the string chunk.
#include "rw/RwChunk.h"

void RwChunkHeader::write(RsOutStream& out) const
{
    uint8_t bytes[12];
    storeLE32(bytes, type);
    storeLE32(bytes + 4, size);
    storeLE32(bytes + 8, version);
    out.write(bytes, 12);
}

void writeChunkHeader(RsOutStream& out, uint32_t type, uint32_t size)
{
    RwChunkHeader{type, size, rwVersionStamp}.write(out);
}

RwChunkHeader RwChunkHeader::read(RsInStream& in, unsigned limit)
{
    unsigned position = in.tell();
    if (limit < 12 || in.remaining() < 12)
        throw RsString("malformed RenderWare chunk: no room for a chunk header at position %u", 80, position);
    uint8_t bytes[12];
    in.read(bytes, 12);
    RwChunkHeader header{loadLE32(bytes), loadLE32(bytes + 4), loadLE32(bytes + 8)};
    // The check above guarantees limit is at least 12, so this subtraction can't wrap. Adding 12
    // to the size instead could: 0xFFFFFFF8 would become 4 and pass.
    if (header.size > limit - 12 || header.size > in.remaining())
        throw RsString("malformed RenderWare chunk: chunk at position %u declares %u bytes, more than its parent holds",
                       96, position, header.size);
    return header;
}

void RwStringSection::readData(RsInStream& in, unsigned end)
{
    // readSection calls this right after the header, so the difference is the payload size.
    unsigned n = end - in.tell();
    FourCCString::resize(n);
    if (count) {
        // The buffer may be longer than the n bytes read, so clearing it first leaves the padding
        // zero.
        std::memset(data, 0, count);
        in.read(data, n);
    }
}

RsString rwVersionText(uint32_t stamp)
{
    // For 0x1803FFFF the shift and mask give 0x6000, adding 0x30000 gives 0x36000, and the low six
    // bits of the upper half add 3: 0x36003, shown as 3.6.0.3.
    const uint32_t version =
        stamp & 0xFFFF0000u ? (((stamp >> 14) & 0x3FF00) + 0x30000) | ((stamp >> 16) & 0x3F) : stamp << 8;
    const RsString major("%u.%u", 16, version >> 16 & 0xF, version >> 12 & 0xF);
    return RsString("%s.%u.%u", 32, major.c_str(), version >> 8 & 0xF, version & 0xFF);
}
