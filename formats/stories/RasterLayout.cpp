// Telling the Stories raster records apart. A dictionary is a memory image
// whose relocation table lists every pointer field, so the one record field
// it lists is the data pointer: at +0 in the 8-byte PS2 record, at +8 in the
// 16-byte PS2 record, at +4 in the PSP record. Files whose table is missing
// or was rebuilt by a tool fall back to what the records themselves allow,
// and last to header byte 33, which the games set to 0x86 on PS2 and 0x01 on
// PSP.
#include "formats/stories/RasterLayout.h"

#include <algorithm>
#include <initializer_list>

#include "formats/stories/Ps2FlagWord.h"

namespace {

constexpr unsigned headerTableOffset = 16; // relocation table: offset, then entry count
constexpr unsigned dictionaryEnd = 80;     // raster data lie past the dictionary object and a record

constexpr RasterLayout allLayouts[] = {RasterLayout::ps2Short, RasterLayout::ps2Long, RasterLayout::psp};

bool listed(const std::vector<uint32_t>& table, uint64_t offset)
{
    return offset <= UINT32_MAX && std::binary_search(table.begin(), table.end(), static_cast<uint32_t>(offset));
}

// The table lists the layout's data pointer and none of its other words.
bool tableFits(const std::vector<uint32_t>& table, const std::vector<uint32_t>& records, RasterLayout layout)
{
    unsigned pointer = dataPointerField(layout);
    for (uint32_t record : records)
        for (unsigned field = 0; field < rasterRecordSize(layout); field += 4)
            if (listed(table, static_cast<uint64_t>(record) + field) != (field == pointer))
                return false;
    return true;
}

bool recordPlausible(const uint8_t* r, unsigned fileSize, RasterLayout layout)
{
    switch (layout) {
    case RasterLayout::ps2Short:
    case RasterLayout::ps2Long: {
        unsigned at = dataPointerField(layout);
        uint32_t data = loadLE32(r + at), word = loadLE32(r + at + 4);
        return data >= dictionaryEnd && data <= fileSize &&
               (ps2Plausible(ps2GameOrder(word)) || ps2Plausible(ps2MirroredOrder(word)));
    }
    case RasterLayout::psp: {
        // The first word of a PSP record is always 0; in the flagged form of
        // the 16-byte PS2 record it holds whatever the tool left there.
        uint32_t data = loadLE32(r + 4);
        unsigned depth = r[12];
        return loadLE32(r) == 0 && data >= dictionaryEnd && data <= fileSize && r[10] <= 12 && r[11] <= 12 &&
               (depth == 4 || depth == 8 || depth == 16 || depth == 32);
    }
    }
    return false;
}

bool allPlausible(RsInStream& file, const std::vector<uint32_t>& records, RasterLayout layout)
{
    unsigned size = file.size();
    for (uint32_t record : records) {
        if (static_cast<uint64_t>(record) + rasterRecordSize(layout) > size)
            return false;
        uint8_t bytes[16];
        file.moveTo(record);
        file.read(bytes, rasterRecordSize(layout));
        if (!recordPlausible(bytes, size, layout))
            return false;
    }
    return true;
}

// What byte 33 names, in the order it is asked: the value the games write,
// then the older reading of the byte (non-zero: the record 8 bytes in).
RasterLayout bySubType(uint8_t subType, const std::vector<RasterLayout>& candidates)
{
    auto has = [&candidates](RasterLayout l) {
        return std::find(candidates.begin(), candidates.end(), l) != candidates.end();
    };
    if (subType == 0x01 && has(RasterLayout::psp))
        return RasterLayout::psp;
    RasterLayout ps2 = subType != 0 ? RasterLayout::ps2Long : RasterLayout::ps2Short;
    if (candidates.empty() || has(ps2))
        return ps2;
    return candidates.front();
}

} // namespace

unsigned dataPointerField(RasterLayout layout)
{
    return layout == RasterLayout::ps2Short ? 0 : layout == RasterLayout::ps2Long ? 8 : 4;
}

unsigned rasterRecordSize(RasterLayout layout) { return layout == RasterLayout::ps2Short ? 8 : 16; }

std::vector<uint32_t> readRelocationTable(RsInStream& file)
{
    std::vector<uint32_t> table;
    unsigned size = file.size();
    if (size < headerTableOffset + 8)
        return table;
    file.moveTo(headerTableOffset);
    uint32_t offset = file.readUInt32(), count = file.readUInt32();
    if (count == 0 || offset < headerTableOffset + 8 || static_cast<uint64_t>(offset) + 4ull * count > size)
        return table;
    std::vector<uint8_t> bytes(4 * static_cast<size_t>(count));
    file.moveTo(offset);
    file.read(bytes.data(), static_cast<unsigned>(bytes.size()));
    table.resize(count);
    for (size_t i = 0; i < count; ++i)
        table[i] = loadLE32(bytes.data() + 4 * i);
    std::sort(table.begin(), table.end());
    return table;
}

RasterLayout detectRasterLayout(RsInStream& file, const std::vector<uint32_t>& rasterRecords, uint8_t subType)
{
    if (rasterRecords.empty())
        return bySubType(subType, {});
    std::vector<uint32_t> table = readRelocationTable(file);
    std::vector<RasterLayout> candidates;
    if (!table.empty()) {
        for (RasterLayout layout : allLayouts)
            if (tableFits(table, rasterRecords, layout))
                candidates.push_back(layout);
        if (candidates.size() == 1)
            return candidates.front();
        candidates.clear();
    }
    for (RasterLayout layout : allLayouts)
        if (allPlausible(file, rasterRecords, layout))
            candidates.push_back(layout);
    if (candidates.size() == 1)
        return candidates.front();
    return bySubType(subType, candidates);
}
