// Four-character codes: the tags that open every input format ("TCDT",
// "Z2HM", "xet") and the names of compressed pixel formats ("DXT1".."DXT5",
// texture/PixelFormat).
#pragma once

#include <cstdint>
#include <cstring>

class FourCCHeader {
public:
    FourCCHeader() : value{0, 0, 0, 0} {}
    // Up to four characters; positions after a shorter text stay zero.
    explicit FourCCHeader(const char* text);

    bool operator==(const FourCCHeader& other) const { return std::memcmp(value, other.value, 4) == 0; }
    bool operator!=(const FourCCHeader& other) const { return !(*this == other); }
    // Compares with four bytes read from a file.
    bool matches(const void* bytes) const { return std::memcmp(value, bytes, 4) == 0; }

    // The byte that follows `prefix` (1 to 3 characters) when the code begins
    // with it, else 0: "DXT5" with "DXT" gives '5'.
    char charAfterPrefix(const char* prefix) const;

    uint8_t value[4];
};

extern const FourCCHeader compressedMh2Tag; // "Z2HM"
extern const FourCCHeader mh2DictionaryTag; // "TCDT"
