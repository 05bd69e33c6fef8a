// Manhunt 2 stores a dictionary either plain ("TCDT") or as "Z2HM", the
// decompressed size and a zlib stream of the plain dictionary.
#include "formats/manhunt2/Mh2InStream.h"

Mh2InStream::Mh2InStream(RsInStream& file) : FilteredInStream(&file)
{
    file.read(tag.value, 4);
    if (tag != compressedMh2Tag)
        return;
    const unsigned size = file.readUInt32();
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
