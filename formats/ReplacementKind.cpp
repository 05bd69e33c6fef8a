// Telling the files given to an import apart.
#include "formats/ReplacementKind.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/RsString.h"
#include "formats/Formats.h"

namespace {

// Only `text` is folded to lower case, so `suffix` must be given in lower case or it never
// matches.
bool endsWithFolded(const char* text, const char* suffix)
{
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(suffix);
    if (n < m)
        return false;
    for (size_t i = 0; i < m; ++i)
        if (std::tolower(static_cast<unsigned char>(text[n - m + i])) != suffix[i])
            return false;
    return true;
}

} // namespace

// The bytes are tried before the name: a PNG picture named "a.dds" or "a.txd" is still taken as a
// PNG. The name decides only when no signature matches.
ReplacementKind replacementKindOf(const uint8_t* bytes, uint64_t count, const char* path)
{
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The count is tested first, so that memcmp never reads past the end of a short or empty file.
    if (count >= 8 && std::memcmp(bytes, png, 8) == 0)
        return ReplacementKind::png;
    if (count >= 4 && std::memcmp(bytes, "DDS ", 4) == 0)
        return ReplacementKind::dds;
    // The minimum is taken in 64 bits and narrowed afterwards; narrowing first would turn a count
    // of 0x100000001 into 1.
    const unsigned head = static_cast<unsigned>(std::min<uint64_t>(count, formatSignatureSize));
    if (detectFormat(bytes, head).kind == FileSignature::txd || endsWithFolded(path, ".txd"))
        return ReplacementKind::txd;
    if (endsWithFolded(path, ".png"))
        throw RsString("%s: not a valide PNG format", 128, path);
    if (endsWithFolded(path, ".dds"))
        throw RsString("%s: not a valide DDS format", 128, path);
    throw RsString("%s is not a TXD, PNG or DDS file: import takes TXD files and PNG and DDS pictures only", 192, path);
}

RsString skippedReplacementFiles(const std::string& folder, const std::vector<std::string>& fileNames)
{
    std::string names;
    // The separator is left out while `names` is still empty, so "a.txt" and "b.jpg" give "a.txt,
    // b.jpg".
    for (const std::string& name : fileNames)
        names += (names.empty() ? "" : ", ") + name;
    return RsString("%s: skipped, not TXD, PNG or DDS files: %s", 128, folder.c_str(), names.c_str());
}
