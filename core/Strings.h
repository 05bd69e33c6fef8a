// The two shapes text takes in the file formats: a 32-bit length followed by
// the characters (NIF strings), and text padded to a multiple of four bytes
// (RenderWare string chunks). StringArray holds small fixed word tables.
#pragma once

#include "core/Containers.h"

class SizedString : public DataContainer<char> {
public:
    SizedString() = default;
    explicit SizedString(const char* text);
    SizedString(unsigned n, const char* source) : DataContainer<char>(n, source) {}

    bool operator==(const SizedString& other) const;
    bool operator!=(const SizedString& other) const { return !(*this == other); }
    // The text up to the first NUL byte, as an RsString.
    RsString toRsString() const;
};

class SerializableString : public DataContainer<char> {
public:
    SerializableString() = default;
};

// Storage is always a multiple of four bytes: the text, then zero padding.
class FourCCString : public SerializableString {
public:
    FourCCString() = default;
    explicit FourCCString(const char* text);

    void resize(unsigned n) override;
    void readHeader(RsInStream& in) override;
    RsString toRsString() const;
};

class StringArray : public ObjContainer<RsString> {
public:
    StringArray(const char* first, const char* second);
};

extern const StringArray modeWords; // "reading", "writing"
extern const StringArray typeWords; // "text", "binary"
