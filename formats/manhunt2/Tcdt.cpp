// Reading Manhunt 2 texture dictionaries. After the "TCDT" tag the header gives
// the texture count (offset 32) and the position of the first texture record
// (offset 36); each record names the position of the next, so records may lie
// anywhere in the file and in any order.
#include "formats/manhunt2/Tcdt.h"

#include "formats/manhunt2/Mh2InStream.h"
#include "formats/manhunt2/Mh2TextureRecord.h"

namespace {

constexpr unsigned textureCountOffset = 32;

} // namespace

void Tcdt::load(const RsString& path)
{
    RsFileInStream file(name, path);
    load(file);
}

void Tcdt::load(RsInStream& file)
{
    Mh2InStream in(file);
    in.checkFormat(mh2DictionaryTag, "tex");
    in.moveTo(textureCountOffset);
    const unsigned textureCount = in.readUInt32();
    const unsigned dataSize = in.size();
    // Every texture has a record of its own, so the data bound the count.
    if (static_cast<uint64_t>(textureCount) * Mh2TextureRecord::size > dataSize)
        throw RsString("this Manhunt 2 tex file names %u textures, more than its %u bytes can hold", 96, textureCount,
                       dataSize);
    release();
    allocate(textureCount, nullptr);
    recordOffsets.resize(textureCount);

    unsigned position = in.readUInt32();
    // Each texture copies its own pixel block; blocks shared between records
    // would let a small file claim far more memory than it holds.
    uint64_t pixelBytes = 0;
    for (unsigned i = 0; i < textureCount; ++i) {
        in.moveTo(position);
        recordOffsets.data[i] = position;
        uint8_t bytes[Mh2TextureRecord::size];
        in.read(bytes, sizeof bytes);
        const Mh2TextureRecord record(bytes);
        position = record.nextOffset;
        readMh2Texture(data[i], in, record);
        pixelBytes += record.pixelDataSize;
        if (pixelBytes > dataSize)
            throw RsString("the pixel blocks of this Manhunt 2 tex file add up to more than its %u bytes", 80,
                           dataSize);
    }
}
