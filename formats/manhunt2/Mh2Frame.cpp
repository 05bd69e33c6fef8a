// Reading the Manhunt 2 frame. Header: magic, 1, dictionary size, the
// relocation table's offset (twice) and entry count, 8 zero bytes, then at
// 0x20 the texture count and at 0x24 the first record (0x28: the last). The
// relocation table only serves the game's loader and is not read.
#include "formats/manhunt2/Mh2Frame.h"

namespace {

constexpr unsigned countOffset = 0x20;

} // namespace

Mh2Frame::Mh2Frame(RsInStream& file) : in(file)
{
    bigEndian = in.tag == wiiDictionaryTag;
    if (!bigEndian)
        in.checkFormat(mh2DictionaryTag, "tex");
    in.moveTo(countOffset);
    in.read(countField, 4);
    count = load32(countField);
    uint8_t field[4];
    in.read(field, 4);
    first = load32(field);
}

unsigned Mh2Frame::closedListLength(unsigned recordSize)
{
    const unsigned limit = size() / recordSize;
    uint32_t at = first;
    uint8_t next[4];
    for (unsigned n = 0; n <= limit; ++n) {
        if (at == listHead)
            return n;
        if (at > size() || size() - at < recordSize)
            return 0;
        in.moveTo(at);
        in.read(next, 4);
        at = load32(next);
    }
    return 0;
}

void Mh2Frame::readRecords(unsigned recordSize)
{
    if (bigEndian) {
        const unsigned length = closedListLength(recordSize);
        if (length != 0 && count != length && loadLE32(countField) == length)
            count = length;
    }
    // Every texture has a record of its own, so the data bound the count.
    const unsigned dataSize = size();
    if (static_cast<uint64_t>(count) * recordSize > dataSize)
        throw RsString("this Manhunt 2 tex file names %u textures, more than its %u bytes can hold", 96, count,
                       dataSize);
    offsets.resize(count);
    records.resize(size_t(count) * recordSize);
    uint32_t at = first;
    for (unsigned i = 0; i < count; ++i) {
        in.moveTo(at);
        uint8_t* record = records.data() + size_t(i) * recordSize;
        in.read(record, recordSize);
        offsets[i] = at;
        at = load32(record);
    }
}
