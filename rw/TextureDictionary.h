// The texture dictionary chunk and the TXD file: every input format's
// dictionary writes itself through RsTextureDictionary<T>::writeTxd.
#pragma once

#include "core/FileStream.h"
#include "rw/TextureNative.h"

class RwTextureDictionarySection : public RwListSection<RwTextureNativeSection, rwTextureDictionaryChunk> {
public:
    // The texture natives, then an empty extension chunk.
    unsigned childrenSize() override;
    void writeChildren(RsOutStream& out) override;
    void readData(RsInStream& in, unsigned end) override;
};

// Reads a whole TXD file (a texture dictionary chunk of Direct3D 9 texture
// natives) from `in`, checking every chunk against what its parent holds.
void readTxd(RsInStream& in, RwTextureDictionarySection& dictionary);

// The base name of the input file a dictionary was read from.
class RsFileContent {
public:
    RsString name;
};

template <class T>
class RsTextureDictionary : public RsFileContent, public ObjContainer<T> {
public:
    // Writes the dictionary as "<directory>/<base name>.txd". The file appears
    // only when the whole dictionary was written; on any failure an existing
    // file of that name stays as it was.
    void writeTxd(const char* directory)
    {
        RsFileOutStream out(name, directory, "txd");
        writeTxd(out);
        out.commit();
    }

    // Writes the TXD bytes to any stream.
    void writeTxd(RsOutStream& out)
    {
        RwTextureDictionarySection section;
        section.allocate(this->count, nullptr);
        // Chunk sizes are 32-bit: a dictionary that does not fit them would
        // be written with sizes wrapped round. Each texture native takes its
        // levels, a size word per level and less than 256 bytes of headers.
        uint64_t bytes = 64;
        for (unsigned i = 0; i < this->count; ++i) {
            T& texture = this->data[i];
            RwTextureNativeSection& native = section.data[i];
            static_cast<RsTexture&>(native) = texture;
            texture.raster.moveTo(texture.dataOffset());
            native.levels.fillLevels(texture.raster, texture.mipSizes);
            bytes += 256;
            native.levels.forEachLevel([&](const uint8_t*, unsigned size) { bytes += 4 + uint64_t(size); });
        }
        if (bytes > 0xFFFFFFFFu)
            throw RsString("the textures of %s add up to more than the 4 GiB a TXD file can hold", 128, name.c_str());
        section.writeSection(out);
    }
};
