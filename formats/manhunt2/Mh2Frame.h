// The frame every Manhunt 2 dictionary shares on all four platforms: an
// optional zlib envelope, the header ("TCDT" little-endian on PC, PS2 and
// PSP; "TDCT" big-endian on Wii) and the list of texture records, each
// naming the next. Only the records and the pixel data differ per platform.
#pragma once

#include <vector>

#include "formats/manhunt2/Mh2InStream.h"

class Mh2Frame {
public:
    // Opens the envelope of `file` (positioned at its start), checks the
    // magic and reads the texture count and the first record's offset.
    explicit Mh2Frame(RsInStream& file);
    Mh2Frame(const Mh2Frame&) = delete;
    Mh2Frame& operator=(const Mh2Frame&) = delete;

    // "TDCT": the header and every pointer are big-endian.
    bool wii() const { return bigEndian; }
    // A header or pointer field in the frame's byte order.
    uint32_t load32(const uint8_t* p) const { return bigEndian ? loadBE32(p) : loadLE32(p); }
    // The dictionary: the file, or the inflated envelope.
    RsInStream& data() { return in; }
    unsigned size() { return in.size(); }

    // Follows the record list from the header: the records of `recordSize`
    // bytes, in list order (their raw bytes back to back in `records`, their
    // offsets in `offsets`). A Wii count that disagrees with a list closed
    // through the header is read little-endian as one retail file stores it.
    void readRecords(unsigned recordSize);

    unsigned count = 0;              // textures, once readRecords has run
    uint32_t first = 0;              // offset of the first record
    std::vector<uint32_t> offsets;   // each record's offset, in list order
    std::vector<uint8_t> records;    // each record's bytes, in list order

    // The offset of the header's "first" field: the list closes through it.
    static constexpr uint32_t listHead = 0x24;

private:
    // Records reached from `first` before the list returns to the header; 0
    // when it does not return within what the dictionary can hold.
    unsigned closedListLength(unsigned recordSize);

    Mh2InStream in;
    bool bigEndian = false;
    uint8_t countField[4] = {};
};
