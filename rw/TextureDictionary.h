// The texture dictionary chunk and the TXD file: every input format's
// dictionary writes itself through RsTextureDictionary<T>::writeTxd.
#pragma once

#include <vector>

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

// Writes `count` textures in output form as the bytes of a TXD file: the
// levels of each go out as slices of its raster, from dataOffset(), without
// a copy. `name`, the base name of the input, names it in messages.
void writeTxd(RsOutStream& out, const RsString& name, RasterTexture* const* textures, unsigned count);

template <class T>
class RsTextureDictionary : public RsFileContent, public ObjContainer<T> {
public:
    // Writes the TXD bytes to any stream.
    void writeTxd(RsOutStream& out)
    {
        std::vector<RasterTexture*> textures(this->count);
        for (unsigned i = 0; i < this->count; ++i)
            textures[i] = &this->data[i];
        ::writeTxd(out, name, textures.data(), this->count);
    }
};
