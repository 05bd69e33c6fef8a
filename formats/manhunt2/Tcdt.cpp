// Reading Manhunt 2 texture dictionaries. The frame (Mh2Frame) is the same on
// every platform; the records and the pixels are not:
//   "TDCT"                                  Wii: 140-byte records, a TPL each
//   "TCDT", first record's data is "DDS "  PC: 112-byte records, a DDS file each
//   "TCDT" otherwise                        PS2 or PSP: 104-byte records
#include "formats/manhunt2/Tcdt.h"

#include "formats/manhunt2/Mh2Frame.h"
#include "formats/manhunt2/Mh2TextureRecord.h"
#include "formats/manhunt2/Ps2PspTexture.h"
#include "formats/manhunt2/WiiTexture.h"

namespace {

constexpr unsigned dataOffsetField = 96; // in PC and PS2/PSP records alike

// Whether the first record's data begin with a DDS file's magic.
bool firstRecordIsPc(Mh2Frame& frame)
{
    if (frame.count == 0)
        return true;
    const unsigned size = frame.size();
    if (frame.first > size || size - frame.first < dataOffsetField + 4)
        return true; // the PC reader names what is wrong
    RsInStream& in = frame.data();
    in.moveTo(frame.first + dataOffsetField);
    const uint32_t data = in.readUInt32();
    if (data > size || size - data < 4)
        return true;
    in.moveTo(data);
    uint8_t magic[4];
    in.read(magic, 4);
    return FourCCHeader("DDS ").matches(magic);
}

// Shared pixel blocks and palettes would let a small file claim far more
// memory than it holds: what the textures read may not exceed the file.
void countRead(uint64_t& total, uint64_t bytes, unsigned dataSize)
{
    total += bytes;
    if (total > dataSize)
        throw RsString("the pixel blocks of this Manhunt 2 tex file add up to more than its %u bytes", 80, dataSize);
}

} // namespace

void Tcdt::load(const RsString& path, Mh2Platform requested)
{
    RsFileInStream file(name, path);
    load(file, requested);
}

void Tcdt::load(RsInStream& file, Mh2Platform requested)
{
    Mh2Frame frame(file);
    const unsigned dataSize = frame.size();
    notices.clear();
    if (frame.wii()) {
        if (requested != Mh2Platform::automatic && requested != Mh2Platform::wii)
            throw RsString("this is a Wii dictionary (TDCT), not a %s one", 64, mh2PlatformName(requested));
        platform = Mh2Platform::wii;
    } else if (requested == Mh2Platform::wii) {
        throw RsString("this is not a Wii dictionary: it begins with TCDT, not TDCT");
    } else if (requested != Mh2Platform::automatic) {
        platform = requested;
    } else {
        platform = firstRecordIsPc(frame) ? Mh2Platform::pc : Mh2Platform::automatic;
    }

    const unsigned recordSize = platform == Mh2Platform::wii ? wiiRecord::size
                                : platform == Mh2Platform::pc ? Mh2TextureRecord::size
                                                              : ps2PspRecord::size;
    frame.readRecords(recordSize);
    release();
    allocate(frame.count, nullptr);
    recordOffsets.resize(frame.count);
    for (unsigned i = 0; i < frame.count; ++i)
        recordOffsets.data[i] = frame.offsets[i];
    uint64_t read = 0;

    if (platform == Mh2Platform::pc) {
        for (unsigned i = 0; i < frame.count; ++i) {
            const Mh2TextureRecord record(&frame.records[size_t(i) * recordSize]);
            readMh2Texture(data[i], frame.data(), record);
            countRead(read, record.pixelDataSize, dataSize);
        }
        return;
    }
    if (platform == Mh2Platform::wii) {
        for (unsigned i = 0; i < frame.count; ++i)
            countRead(read, readWiiTexture(data[i], frame, &frame.records[size_t(i) * recordSize]), dataSize);
        return;
    }

    std::vector<Ps2PspRecord> records;
    records.reserve(frame.count);
    for (unsigned i = 0; i < frame.count; ++i)
        records.emplace_back(&frame.records[size_t(i) * recordSize]);
    if (platform == Mh2Platform::automatic) {
        ConsoleSignals signals;
        for (const Ps2PspRecord& record : records)
            signals.add(record, frame.data());
        const ConsoleSignals::Verdict verdict = signals.verdict();
        platform = verdict == ConsoleSignals::psp ? Mh2Platform::psp : Mh2Platform::ps2;
        if (verdict == ConsoleSignals::unknown)
            notices.push_back(signals.disagree() ? "read as PS2: the file shows signs of both PS2 and PSP"
                                                 : "read as PS2: nothing in the file tells PS2 from PSP");
    }
    for (unsigned i = 0; i < frame.count; ++i)
        countRead(read, readPs2PspTexture(data[i], frame.data(), records[i], platform == Mh2Platform::ps2),
                  dataSize);
}
