// Fuzz target: a Bully ".nft" file read from memory and written as a TXD,
// once with every texture and once with the diffuse textures only.
#include "core/BufferStream.h"
#include "formats/bully/Nft.h"
#include "fuzz/FuzzSupport.h"

namespace {

void convert(const uint8_t* data, size_t size, bool allTextures)
{
    CollectingOutStream out;
    try {
        BufferStream in(static_cast<unsigned>(size), data);
        Nft nft;
        nft.load(in, allTextures);
        nft.writeTxd(out);
    } catch (const RsString&) {
        return;
    }
    requireReadableTxd(out.bytes, "Bully");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AllocationGuard guard(size, AllocationGuard::plainExpansion);
    convert(data, size, true);
    convert(data, size, false);
    return 0;
}
