// Format detection from leading bytes.
#include "formats/Detect.h"

#include <algorithm>
#include <cstring>

#include "core/FileStream.h"
#include "rw/RwChunk.h"

namespace {

// A file is opened as a stream, its first bytes are read into a small window, and these are
// compared with the known signatures in turn. The stream is rewound afterwards, so a caller can
// parse it from the start. Input that is empty or matches nothing gives unknown rather than an
// exception.
const char nifSignature[] = "Gamebryo File Format";
static_assert(sizeof nifSignature - 1 <= formatSignatureSize, "the NIF signature fits the detection window");

bool startsWith(const uint8_t* bytes, unsigned count, const void* prefix, unsigned n)
{
    // The count is tested first, so a short input is not read past its end.
    return count >= n && std::memcmp(bytes, prefix, n) == 0;
}

} // namespace

DetectedFormat detectFormat(const uint8_t* bytes, unsigned count)
{
    // The zero is part of the tag: "xet" followed by another character does not match.
    static const uint8_t storiesTag[4] = {'x', 'e', 't', 0};
    if (startsWith(bytes, count, "Z2HM", 4) || startsWith(bytes, count, "TCDT", 4))
        return DetectedFormat::manhunt2;
    if (startsWith(bytes, count, storiesTag, 4))
        return DetectedFormat::stories;
    // The signature's closing NUL is left out of the comparison.
    if (startsWith(bytes, count, nifSignature, sizeof nifSignature - 1))
        return DetectedFormat::bully;
    // A RenderWare chunk header: type, size, version stamp.
    if (count >= 12 && loadLE32(bytes) == rwTextureDictionaryChunk)
        return DetectedFormat::txd;
    return DetectedFormat::unknown;
}

DetectedFormat detectStreamFormat(RsInStream& in)
{
    uint8_t head[formatSignatureSize];
    in.moveTo(0);
    // A file shorter than the window is read only as far as it goes, since its few bytes may still
    // hold a four-byte tag.
    unsigned n = std::min(in.size(), formatSignatureSize);
    if (n == 0)
        return DetectedFormat::unknown;
    in.read(head, n);
    in.moveTo(0);
    return detectFormat(head, n);
}

DetectedFormat detectFileFormat(const RsString& path)
{
    RsString baseName;
    RsFileInStream file(baseName, path);
    return detectStreamFormat(file);
}

const char* formatDisplayName(DetectedFormat format)
{
    switch (format) {
    case DetectedFormat::bully:
        return "Bully nft";
    case DetectedFormat::manhunt2:
        return "Manhunt 2 tex";
    case DetectedFormat::stories:
        return "Stories chk";
    case DetectedFormat::txd:
        return "TXD";
    case DetectedFormat::unknown:
        break;
    }
    return "unknown";
}
