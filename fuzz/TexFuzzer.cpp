// Fuzz target: a Stories ".chk" texture dictionary read from memory and
// written as a TXD.
#include "core/BufferStream.h"
#include "formats/stories/Tex.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AllocationGuard guard(size, AllocationGuard::plainExpansion);
    CollectingOutStream out;
    try {
        BufferStream in(static_cast<unsigned>(size), data);
        Tex tex;
        tex.load(in);
        tex.writeTxd(out);
    } catch (const RsString&) {
        return 0;
    }
    requireReadableTxd(out.bytes, "Stories");
    return 0;
}
