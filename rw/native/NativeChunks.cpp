// Child chunks of the read-only natives.
#include "rw/native/NativeChunks.h"

unsigned readChildChunk(RsInStream& in, unsigned end, uint32_t type, const char* what, const char* platform,
                        unsigned native, uint32_t* stamp)
{
    const unsigned position = in.tell();
    const RsString chunk("the %s texture native at position %u", 96, platform, native);
    // Testing `position > end` first keeps the unsigned subtraction from wrapping; with `end` at
    // 100, position 88 just leaves room for the 12 header bytes.
    if (position > end || end - position < 12)
        throw RsString("%s ends before its %s", 160, chunk.c_str(), what);
    const RwChunkHeader header = RwChunkHeader::read(in, end - position);
    if (header.type != type)
        throw RsString("%s holds a chunk of type %u where its %s belongs", 160, chunk.c_str(), header.type, what);
    if (stamp)
        *stamp = header.version;
    // The stream is left at the payload's first byte, so callers subtract in.tell() from this
    // result to get the payload size.
    return in.tell() + header.size;
}
