// Fuzz target: the TXD reader the tests use to check written files, and the
// writer on what it read: whatever reads must write back as a readable TXD.
#include "core/BufferStream.h"
#include "fuzz/FuzzSupport.h"
#include "rw/TextureDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AllocationGuard guard(size, AllocationGuard::plainExpansion);
    CollectingOutStream out;
    try {
        BufferStream in(static_cast<unsigned>(size), data);
        RwTextureDictionarySection dictionary;
        readTxd(in, dictionary);
        dictionary.writeSection(out);
    } catch (const RsString&) {
        return 0;
    }
    requireReadableTxd(out.bytes, "TXD");
    return 0;
}
