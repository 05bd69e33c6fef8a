// The texture dictionary chunk: count, texture natives, empty extension.
#include "rw/TextureDictionary.h"

#include "rw/TxdTarget.h"

unsigned RwTextureDictionarySection::childrenSize()
{
    return RwListSection::childrenSize() + 12;
}

void RwTextureDictionarySection::writeChildren(RsOutStream& out)
{
    RwListSection::writeChildren(out);
    writeChunkHeader(out, rwExtensionChunk, 0);
}

void RwTextureDictionarySection::writeStruct(RsOutStream& out)
{
    out.writeUInt32(deviceId == 0 ? count : (count & 0xFFFF) | uint32_t(deviceId) << 16);
}

void RwTextureDictionarySection::readData(RsInStream& in, unsigned end)
{
    RwListSection::readData(in, end);
    unsigned position = in.tell();
    RwChunkHeader extension = RwChunkHeader::read(in, end > position ? end - position : 0);
    if (extension.type != rwExtensionChunk)
        throw RsString("malformed texture dictionary: expected an extension chunk at position %u", 80, position);
    in.moveBy(extension.size);
}

void readTxd(RsInStream& in, RwTextureDictionarySection& dictionary)
{
    in.moveTo(0);
    if (in.size() < 12)
        throw RsString("not a valide %s format", 32, "TXD");
    uint8_t first[4];
    in.read(first, 4);
    in.moveTo(0);
    if (loadLE32(first) != rwTextureDictionaryChunk)
        throw RsString("not a valide %s format", 32, "TXD");
    dictionary.readSection(in, in.size());
}

void writeTxd(RsOutStream& out, const RsString& name, RasterTexture* const* textures, unsigned count,
              const TxdTarget* target)
{
    if (target && target->platform != 9)
        throw RsString("writing the Direct3D 8 dictionaries of %s is not supported yet", 96, target->gameName);
    // A 16-bit count beside the device id.
    if (target && target->deviceId != 0 && count > 0xFFFF)
        throw RsString("%s holds %u textures: a dictionary for the game holds at most 65535", 96, name.c_str(), count);
    RwTextureDictionarySection section;
    section.allocate(count, nullptr);
    if (target)
        section.deviceId = target->deviceId;
    // Chunk sizes are 32-bit: a dictionary that does not fit them would be
    // written with sizes wrapped round. Each texture native takes its levels,
    // a size word per level and less than 256 bytes of headers.
    uint64_t bytes = 64;
    for (unsigned i = 0; i < count; ++i) {
        RasterTexture& texture = *textures[i];
        RwTextureNativeSection& native = section.data[i];
        static_cast<RsTexture&>(native) = texture;
        texture.raster.moveTo(texture.dataOffset());
        native.levels.fillLevels(texture.raster, texture.mipSizes);
        if (target)
            native.filterFlags = txdTargetFilterFlags(native.levels.levelCount());
        bytes += 256;
        native.levels.forEachLevel([&](const uint8_t*, unsigned size) { bytes += 4 + uint64_t(size); });
    }
    if (bytes > 0xFFFFFFFFu)
        throw RsString("the textures of %s add up to more than the 4 GiB a TXD file can hold", 128, name.c_str());
    section.writeSection(out);
}
