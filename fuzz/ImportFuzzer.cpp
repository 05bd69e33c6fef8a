// Fuzz target: an import of a TXD, PNG or DDS file into a game file or a TXD
// file, both from one input: a 32-bit little-endian length, that many bytes
// of target (Manhunt 2, Bully, Stories or TXD), then the replacement. Every
// import that succeeds must write a file its reader reads again; a pack of a
// TXD as well. Pictures find their texture by the name they record.
//
// Encoding is what an import spends its time on, and under the sanitizers a
// picture of real size takes seconds in the mip filter and the encoders. So
// only small pictures are imported (at most 64 x 64 pixels, 4 levels); a
// larger picture or TXD texture still goes through its reader, which is what
// the target is for, and stops there.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/BufferStream.h"
#include "formats/Formats.h"
#include "formats/Import.h"
#include "formats/bully/Nft.h"
#include "formats/manhunt2/Tcdt.h"
#include "formats/stories/Tex.h"
#include "fuzz/FuzzSupport.h"
#include "rw/TextureDictionary.h"
#include "texture/DdsImage.h"
#include "texture/PngImage.h"

namespace {

constexpr unsigned largestSide = 64;
constexpr unsigned mostLevels = 4;

bool small(unsigned width, unsigned height, unsigned levels)
{
    return width <= largestSide && height <= largestSide && levels <= mostLevels;
}

// Whether the picture declares a small image: a PNG's header chunk, a DDS
// file's sides and mip count (which a file without the mip count flag
// ignores; counting it anyway only turns away more).
bool smallPicture(const uint8_t* bytes, unsigned size)
{
    if (bytes[0] == 'D')
        return size >= 32 && small(loadLE32(bytes + 16), loadLE32(bytes + 12), loadLE32(bytes + 28));
    // The signature, then IHDR's length and type, width and height.
    return size >= 24 && std::memcmp(bytes + 12, "IHDR", 4) == 0 && small(loadBE32(bytes + 16), loadBE32(bytes + 20), 1);
}

void readPicture(const uint8_t* bytes, unsigned size)
{
    try {
        if (bytes[0] == 'D')
            decodeDds(bytes, size, "fuzz.dds");
        else
            decodePng(bytes, size, "fuzz.png");
    } catch (const RsString&) {
    }
}

void requireReadable(const std::vector<uint8_t>& bytes, const char* what)
{
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    try {
        const FileSignature signature = detectStreamFormat(in);
        in.moveTo(0);
        if (signature == FileSignature{FileSignature::game, InputFormat::bully}) {
            Nft nft;
            nft.load(in, true);
        } else if (signature == FileSignature{FileSignature::game, InputFormat::stories}) {
            Tex tex;
            tex.load(in);
        } else if (signature.kind == FileSignature::txd) {
            RwTextureDictionarySection dictionary;
            readTxd(in, dictionary);
        } else {
            Tcdt tcdt;
            tcdt.load(in);
        }
    } catch (const RsString& failure) {
        std::fprintf(stderr, "==korvel== the file written by %s does not read back: %s\n", what, failure.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    AllocationGuard guard(size, AllocationGuard::compressedExpansion);
    const size_t rest = size - 4;
    const size_t gameSize = std::min<size_t>(loadLE32(data), rest);
    const uint8_t* game = data + 4;
    const uint8_t* txd = game + gameSize;
    const unsigned txdSize = static_cast<unsigned>(rest - gameSize);

    // A picture: through the import of files, under a name that tells no
    // texture.
    if (txdSize >= 4 && (std::memcmp(txd, "\x89PNG", 4) == 0 || std::memcmp(txd, "DDS ", 4) == 0)) {
        if (!smallPicture(txd, txdSize)) {
            readPicture(txd, txdSize);
            return 0;
        }
        std::vector<ReplacementFile> files(1);
        files[0].path = txd[0] == 'D' ? "fuzz.dds" : "fuzz.png";
        files[0].bytes = BufferStream(txdSize, txd);
        CollectingOutStream imported;
        bool written = false;
        try {
            GameFileImport import("fuzz-game", game, static_cast<unsigned>(gameSize), files, ImportOptions());
            import.write(imported);
            written = true;
        } catch (const RsString&) {
        }
        if (written)
            requireReadable(imported.bytes, "a picture's import");
        return 0;
    }

    std::vector<TxdInput> inputs;
    try {
        BufferStream in(txdSize, txd);
        inputs.push_back({"fuzz.txd", std::make_unique<RwTextureDictionarySection>()});
        readTxd(in, *inputs.back().dictionary);
    } catch (const RsString&) {
        return 0;
    }
    for (const RwTextureNativeSection& native : *inputs.back().dictionary)
        if (!small(native.width, native.height, native.levels.levelCount()))
            return 0;

    CollectingOutStream imported;
    bool importWritten = false;
    try {
        GameFileImport import("fuzz-game", game, static_cast<unsigned>(gameSize), inputs);
        import.write(imported);
        importWritten = true;
    } catch (const RsString&) {
    }
    if (importWritten)
        requireReadable(imported.bytes, "an import");

    CollectingOutStream packed;
    bool packWritten = false;
    try {
        TexturePack pack(inputs);
        pack.write(packed, gameSize % 2 == 1);
        packWritten = true;
    } catch (const RsString&) {
    }
    if (packWritten)
        requireReadable(packed.bytes, "a pack");
    return 0;
}
