// Fuzz target: a Manhunt 2 dictionary of any platform, plain or compressed,
// read from memory and written as a TXD.
#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AllocationGuard guard(size, AllocationGuard::compressedExpansion);
    CollectingOutStream out;
    try {
        BufferStream in(static_cast<unsigned>(size), data);
        Tcdt tcdt;
        tcdt.load(in);
        tcdt.writeTxd(out);
    } catch (const RsString&) {
        return 0;
    }
    requireReadableTxd(out.bytes, "Manhunt 2");
    return 0;
}
