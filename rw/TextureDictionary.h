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
        for (unsigned i = 0; i < this->count; ++i) {
            T& texture = this->data[i];
            RwTextureNativeSection& native = section.data[i];
            static_cast<RsTexture&>(native) = texture;
            texture.raster.moveTo(texture.dataOffset());
            native.levels.fillLevels(texture.raster, texture.mipSizes);
        }
        section.writeSection(out);
    }
};
