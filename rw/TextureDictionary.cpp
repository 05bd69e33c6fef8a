// The texture dictionary chunk: count, texture natives, empty extension.
#include "rw/TextureDictionary.h"

unsigned RwTextureDictionarySection::childrenSize()
{
    return RwListSection::childrenSize() + 12;
}

void RwTextureDictionarySection::writeChildren(RsOutStream& out)
{
    RwListSection::writeChildren(out);
    writeChunkHeader(out, rwExtensionChunk, 0);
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
