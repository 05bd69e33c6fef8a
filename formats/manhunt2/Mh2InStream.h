// The stream a Manhunt 2 dictionary is read through: the file itself, or the
// decompressed data when the file is a zlib envelope ("Z2HM" or "MH2Z").
#pragma once

#include <memory>

#include "core/BufferStream.h"
#include "inflate/InflatorStream.h"

extern const FourCCHeader wiiEnvelopeTag;   // "MH2Z"
extern const FourCCHeader wiiDictionaryTag; // "TDCT"

class Mh2InStream : public FilteredInStream {
public:
    // Reads the tag at the start of `file`; an envelope is decompressed whole
    // and the stream then reads the decompressed data from its start, after its
    // own tag.
    explicit Mh2InStream(RsInStream& file);
    virtual ~Mh2InStream() = default;
    Mh2InStream(const Mh2InStream&) = delete;
    Mh2InStream& operator=(const Mh2InStream&) = delete;

    // Compares the tag already read with `expected`; reads nothing.
    void checkFormat(const FourCCHeader& expected, const char* name) override;

    // The decompressed dictionary of a "Z2HM" file; nullptr for a plain one.
    BufferStream* decompressedData() { return decompressed.get(); }

    FourCCHeader tag;

private:
    // The decompressed data, when the file was compressed.
    std::unique_ptr<InflatorStream> decompressed;
};
