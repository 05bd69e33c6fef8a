// The texture dictionary chunk and the TXD file: every input format's
// dictionary writes itself through RsTextureDictionary<T>::writeTxd.
#pragma once

#include <vector>

#include "core/FileStream.h"
#include "rw/TextureNative.h"

struct TxdTarget;

class RwTextureDictionarySection : public RwListSection<RwTextureNativeSection, rwTextureDictionaryChunk> {
public:
    // The count as 16 bits and the device id in the other 16, as RenderWare
    // 3.6 stores them; with device id 0 the count is written as a full
    // 32-bit word, which reads the same for fewer than 65,536 textures.
    void writeStruct(RsOutStream& out) override;
    // Every header of the dictionary's own carries `stamp`.
    void writeSection(RsOutStream& out) override;
    void writeData(RsOutStream& out) override;
    // The texture natives, then an empty extension chunk.
    unsigned childrenSize() override;
    void writeChildren(RsOutStream& out) override;
    void readStruct(RsInStream& in, unsigned end) override;
    void readData(RsInStream& in, unsigned end) override;

    // The device the dictionary was made for: 0 none, 1 Direct3D 8, 2
    // Direct3D 9, 6 PS2, others rare (the games ignore it).
    uint16_t deviceId = 0;
    // The dictionary chunk's version stamp.
    uint32_t stamp = rwVersionStamp;
};

// Reads a whole TXD file (a texture dictionary chunk of Direct3D 8 or 9, PS2
// or Xbox texture natives) from `in`, checking every chunk against what its
// parent holds. Tolerates what real files carry: an empty file (no
// textures), bytes after the dictionary (archive sector padding), and a
// dictionary size that counts its own header.
void readTxd(RsInStream& in, RwTextureDictionarySection& dictionary);

// The base name of the input file a dictionary was read from.
class RsFileContent {
public:
    RsString name;
};

// Writes `count` textures in output form as the bytes of a TXD file: the
// levels of each go out as slices of its raster, from dataOffset(), without
// a copy. `name`, the base name of the input, names it in messages. With a
// `target`, the dictionary is the one that game loads (its natives, stamps,
// device id and filter words); without, the Direct3D 9 dictionary of stamp
// 0x1803FFFF and device id 0 that Korvel has always written. With
// `keepPalettes`, a texture expanded from a palette (sourceDepth 4 or 8) is
// written as a PAL4 or PAL8 native, palettised again from its pixels.
void writeTxd(RsOutStream& out, const RsString& name, RasterTexture* const* textures, unsigned count,
              const TxdTarget* target = nullptr, bool keepPalettes = false);

template <class T>
class RsTextureDictionary : public RsFileContent, public ObjContainer<T> {
public:
    // Writes the TXD bytes to any stream.
    void writeTxd(RsOutStream& out, const TxdTarget* target = nullptr)
    {
        std::vector<RasterTexture*> textures(this->count);
        for (unsigned i = 0; i < this->count; ++i)
            textures[i] = &this->data[i];
        ::writeTxd(out, name, textures.data(), this->count, target);
    }
};
