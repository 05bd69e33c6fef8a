// Bully texture files: every NiSourceTexture block names one texture and
// points at the NiPixelData block that holds its image.
#include "formats/bully/Nft.h"

#include "formats/bully/NifInStream.h"

void Nft::load(const RsString& path, bool allTextures)
{
    RsFileInStream file(name, path);
    load(file, allTextures);
}

void Nft::load(RsInStream& file, bool allTextures)
{
    NifInStream stream(file);

    unsigned sources = 0;
    for (unsigned b = 0; b < stream.blockCount(); ++b)
        if (stream.blockType(b) == niSourceTextureBlock)
            ++sources;

    // Textures may share one NiPixelData block, or one name, and each copies
    // it, so without a bound a small file could claim memory without end.
    // Unshared pixel data expand at most 4 times (palette indices to 32-bit
    // pixels).
    const uint64_t expansionLimit = 8;
    const unsigned fileSize = file.size();

    // The textures to keep, in block order: their pixel data block and name.
    DataArray<unsigned int> pixelBlocks(sources);
    ObjArray<RsString> names(sources);
    unsigned kept = 0;
    uint64_t nameBytes = 0;
    for (unsigned b = 0; b < stream.blockCount(); ++b) {
        if (stream.blockType(b) != niSourceTextureBlock)
            continue;
        stream.selectBlock(b);
        stream.moveTo(4); // past the object name
        unsigned extraData = stream.readUInt32();
        // The extra data references, the controller reference and the
        // use-external byte.
        uint64_t skipped = uint64_t(extraData) * 4 + 5;
        requireAvailable(stream, skipped);
        stream.moveBy(static_cast<unsigned>(skipped));
        RsString textureName = stream.textureName(stream.readUInt32());
        if (allTextures || isDiffuse(textureName)) {
            nameBytes += textureName.length();
            if (nameBytes > fileSize * expansionLimit)
                throw RsString("the texture names of this Bully nft file add up to more than %u times its %u bytes: "
                               "its textures share their name",
                               128, static_cast<unsigned>(expansionLimit), fileSize);
            pixelBlocks.data[kept] = stream.readUInt32();
            names.data[kept] = textureName;
            ++kept;
        }
    }

    layout.littleEndian = stream.littleEndian != 0;
    layout.blockSizeTable = stream.blockSizeTableOffset();
    layout.blocksEnd = stream.blocksEnd();
    layout.blockOffsets.resize(stream.blockCount());
    layout.blockSizes.resize(stream.blockCount());
    layout.blockTypes.resize(stream.blockCount());
    for (unsigned b = 0; b < stream.blockCount(); ++b) {
        layout.blockOffsets.data[b] = stream.blockFileOffset(b);
        layout.blockSizes.data[b] = stream.blockFileSize(b);
        layout.blockTypes.data[b] = stream.blockType(b);
    }
    layout.pixelBlocks.resize(kept);
    for (unsigned i = 0; i < kept; ++i)
        layout.pixelBlocks.data[i] = pixelBlocks.data[i];

    release();
    allocate(kept, nullptr);
    uint64_t expanded = 0;
    for (unsigned i = 0; i < kept; ++i) {
        data[i].readPixelData(stream, pixelBlocks.data[i], names.data[i]);
        expanded += data[i].raster.count;
        if (expanded > fileSize * expansionLimit)
            throw RsString("the textures of this Bully nft file expand to more than %u times its %u bytes: they "
                           "share their pixel data",
                           128, static_cast<unsigned>(expansionLimit), fileSize);
    }
}

bool isDiffuse(const RsString& name)
{
    size_t n = name.length();
    if (n <= 2)
        return false;
    const char* text = name.c_str();
    return text[n - 2] != '_' || text[n - 1] == 'd';
}
