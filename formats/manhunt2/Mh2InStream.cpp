// Manhunt 2 stores a dictionary either plain or in a zlib envelope: "Z2HM"
// and the inflated size little-endian (PC, PS2, PSP), or "MH2Z" and the size
// big-endian (Wii), then one zlib stream of the plain dictionary.
#include "formats/manhunt2/Mh2InStream.h"

const FourCCHeader wiiEnvelopeTag("MH2Z");
const FourCCHeader wiiDictionaryTag("TDCT");

Mh2InStream::Mh2InStream(RsInStream& file) : FilteredInStream(&file)
{
    file.read(tag.value, 4);
    const bool littleEndian = tag == compressedMh2Tag;
    if (!littleEndian && tag != wiiEnvelopeTag)
        return;
    uint8_t field[4];
    file.read(field, 4);
    const unsigned size = littleEndian ? loadLE32(field) : loadBE32(field);
    decompressed.reset(new InflatorStream(file, size));
    inner = decompressed.get();
    moveTo(0);
    read(tag.value, 4);
}

void Mh2InStream::checkFormat(const FourCCHeader& expected, const char* name)
{
    if (tag != expected)
        throw RsString("not a valide Manhunt 2 %s format", 32, name);
}
