// The chunk steps that the read-only native readers share: a child chunk of
// a known type, and the RenderWare version a stamp names.
#pragma once

#include "core/RsString.h"
#include "rw/RwChunk.h"

// Reads the header of the next chunk, which must be of `type` and lie wholly
// before `end`; returns the position where its payload ends. `what` names the
// chunk in the message, `native` the texture native (its chunk's position).
unsigned readChildChunk(RsInStream& in, unsigned end, uint32_t type, const char* what, const char* platform,
                        unsigned native, uint32_t* stamp = nullptr);

// The library version (0xVJNBB, 3.6.0.3 = 0x36003) a chunk's stamp names:
// the packed form when its high 16 bits are set, else the old form, the
// version shifted right by 8.
inline uint32_t rwLibraryVersion(uint32_t stamp)
{
    if (stamp & 0xFFFF0000u)
        return ((((stamp >> 14) & 0x3FF00u) + 0x30000u) | ((stamp >> 16) & 0x3Fu));
    return stamp << 8;
}
