// The textures of one input file in output form, whatever its format: what
// readTextures gives and the TXD writer and the previews take. The set owns
// the reader's dictionary; the textures are its own, not copies.
#pragma once

#include <memory>
#include <vector>

#include "core/RsString.h"
#include "rw/TextureDictionary.h"

class TextureSet {
public:
    TextureSet() = default;
    TextureSet(TextureSet&&) = default;
    TextureSet& operator=(TextureSet&&) = default;
    TextureSet(const TextureSet&) = delete;
    TextureSet& operator=(const TextureSet&) = delete;

    // Takes over a reader's dictionary and lists its textures in order.
    template <class Dictionary>
    void adopt(std::unique_ptr<Dictionary> dictionary)
    {
        textures.assign(dictionary->count, nullptr);
        for (unsigned i = 0; i < dictionary->count; ++i)
            textures[i] = &dictionary->data[i];
        owner = std::shared_ptr<Dictionary>(std::move(dictionary));
    }

    unsigned count() const { return static_cast<unsigned>(textures.size()); }
    RasterTexture& operator[](unsigned i) const { return *textures[i]; }
    RasterTexture* const* begin() const { return textures.data(); }
    RasterTexture* const* end() const { return textures.data() + textures.size(); }

    // The TXD bytes of the set, to any stream: the dictionary of `target`,
    // or without one the Direct3D 9 dictionary Korvel always wrote.
    // With `keepPalettes`, palettised sources are written as PAL4 or PAL8.
    void writeTxd(RsOutStream& out, const TxdTarget* target = nullptr, bool keepPalettes = false) const
    {
        ::writeTxd(out, name, textures.data(), count(), target, keepPalettes);
    }
    // Writes the TXD file at `path`; the file appears only when it was
    // written whole, and on any failure a file of that name stays as it was.
    void writeTxdFile(const RsString& path, const TxdTarget* target = nullptr, bool keepPalettes = false) const;

    RsString name;                 // the input's base name: the TXD is named after it
    std::vector<RsString> notices; // what the reader wants the user told
    const char* platform = nullptr; // Manhunt 2: the console the file was read as ("PS2"); else null

private:
    std::shared_ptr<void> owner; // the dictionary, destroyed as its own type
    std::vector<RasterTexture*> textures;
};

// A TXD texture held as the set holds a game's: its levels back to back in
// the raster.
class TxdRasterTexture : public RasterTexture {
public:
    // Copies the levels of `native`.
    void assign(const RwTextureNativeSection& native);
};

// The textures of a TXD file read from `file` (from its start), in order;
// throws RsString with the reader's message.
TextureSet readTxdTextures(RsInStream& file, const RsString& baseName);
