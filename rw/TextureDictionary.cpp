// The texture dictionary chunk: count, texture natives, empty extension.
#include "rw/TextureDictionary.h"

#include <algorithm>

#include "rw/TxdTarget.h"

unsigned RwTextureDictionarySection::childrenSize()
{
    return RwListSection::childrenSize() + 12;
}

void RwTextureDictionarySection::writeSection(RsOutStream& out)
{
    RwChunkHeader{rwTextureDictionaryChunk, dataSize(), stamp}.write(out);
    writeData(out);
}

void RwTextureDictionarySection::writeData(RsOutStream& out)
{
    RwChunkHeader{rwStructChunk, structSize(), stamp}.write(out);
    writeStruct(out);
    writeChildren(out);
}

void RwTextureDictionarySection::writeChildren(RsOutStream& out)
{
    RwListSection::writeChildren(out);
    RwChunkHeader{rwExtensionChunk, 0, stamp}.write(out);
}

void RwTextureDictionarySection::writeStruct(RsOutStream& out)
{
    out.writeUInt32(deviceId == 0 ? count : (count & 0xFFFF) | uint32_t(deviceId) << 16);
}

void RwTextureDictionarySection::readStruct(RsInStream& in, unsigned end)
{
    const unsigned position = in.tell();
    RwChunkHeader header = RwChunkHeader::read(in, end > position ? end - position : 0);
    if (header.type != rwStructChunk || header.size < 4)
        throw RsString("malformed RenderWare chunk: expected a struct of at least 4 bytes at position %u", 80,
                       position);
    const unsigned structEnd = in.tell() + header.size;
    uint8_t fields[4];
    in.read(fields, 4);
    // RenderWare 3.6 files keep a device id in the upper half, where older
    // ones held the count's upper bits (always zero).
    const unsigned n = loadLE16(fields);
    deviceId = loadLE16(fields + 2);
    // Every element is a chunk of at least its 12-byte header.
    const unsigned left = end > structEnd ? end - structEnd : 0;
    if (n > left / 12)
        throw RsString("malformed RenderWare chunk: %u elements cannot fit in %u bytes", 80, n, left);
    in.moveTo(structEnd);
    release();
    allocate(n, nullptr);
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
    const unsigned size = in.size();
    // Archives hold zero-byte files named .txd: an empty dictionary.
    if (size == 0) {
        dictionary.release();
        return;
    }
    if (size < 12)
        throw RsString("not a valide %s format", 32, "TXD");
    uint8_t header[12];
    in.read(header, 12);
    if (loadLE32(header) != rwTextureDictionaryChunk)
        throw RsString("not a valide %s format", 32, "TXD");
    dictionary.stamp = loadLE32(header + 8);
    // One tool writes a dictionary size that counts the chunk's own header,
    // which runs 12 bytes past the file: the chunk ends with the file then.
    // Bytes after the dictionary (zeros up to a 2 KiB sector) are left.
    const uint64_t end = std::min<uint64_t>(12 + uint64_t(loadLE32(header + 4)), size);
    dictionary.readData(in, static_cast<unsigned>(end));
    if (in.tell() > end)
        throw RsString("malformed RenderWare chunk: chunk at position %u is larger than declared", 80, 0u);
    dictionary.loaded = 1;
}

void writeTxd(RsOutStream& out, const RsString& name, RasterTexture* const* textures, unsigned count,
              const TxdTarget* target, bool keepPalettes)
{
    // A 16-bit count beside the device id.
    if (target && target->deviceId != 0 && count > 0xFFFF)
        throw RsString("%s holds %u textures: a dictionary for the game holds at most 65535", 96, name.c_str(), count);
    RwTextureDictionarySection section;
    section.allocate(count, nullptr);
    if (target) {
        section.deviceId = target->deviceId;
        section.stamp = target->versionStamp;
    }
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
        if (target) {
            native.filterFlags = txdTargetFilterFlags(native.levels.levelCount());
            RwNativeLayout& layout = native.layout;
            layout.platform = target->platform;
            layout.stamp = layout.structStamp = layout.extensionStamp = target->versionStamp;
        }
        // The palette is made again from the pixels, which came from one.
        if (keepPalettes && (texture.sourceDepth == 4 || texture.sourceDepth == 8))
            native.layout.paletteDepth = texture.sourceDepth;
        bytes += 256;
        native.levels.forEachLevel([&](const uint8_t*, unsigned size) { bytes += 4 + uint64_t(size); });
    }
    if (bytes > 0xFFFFFFFFu)
        throw RsString("the textures of %s add up to more than the 4 GiB a TXD file can hold", 128, name.c_str());
    section.writeSection(out);
}
