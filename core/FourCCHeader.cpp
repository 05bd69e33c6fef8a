// Four-character codes and the process-wide Manhunt 2 tags.
#include "core/FourCCHeader.h"

#include "core/RsString.h"

// Codes are four raw bytes with zero fill, compared bytewise, so "xet" equals 'x', 'e', 't', 0; a
// longer text throws rather than being cut.
FourCCHeader::FourCCHeader(const char* text) : value{0, 0, 0, 0}
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    if (n > 4)
        throw RsString("%u is to much characters for FourCCHeader", 32, static_cast<unsigned>(n));
    std::memcpy(value, text, n);
}

char FourCCHeader::charAfterPrefix(const char* prefix) const
{
    if (!prefix)
        return 0;
    size_t n = std::strlen(prefix);
    // At most 3 characters, so value[n] stays inside the four bytes.
    if (n == 0 || n > 3)
        return 0;
    if (std::memcmp(value, prefix, n) != 0)
        return 0;
    return static_cast<char>(value[n]);
}

const FourCCHeader compressedMh2Tag("Z2HM");
const FourCCHeader mh2DictionaryTag("TCDT");
