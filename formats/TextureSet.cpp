// Writing a texture set as a TXD file, and TXD files read into texture sets.
#include "formats/TextureSet.h"

#include <cstring>

void TextureSet::writeTxdFile(const RsString& path, const TxdTarget* target, bool keepPalettes) const
{
    RsFileOutStream out(path);
    writeTxd(out, target, keepPalettes);
    // Must stay the last step: when writeTxd throws, this is not reached and a file already at
    // `path` stays as it was.
    out.commit();
}

void TxdRasterTexture::assign(const RwTextureNativeSection& native)
{
    // Assigns the RsTexture part only; the level sizes and bytes are filled in below.
    static_cast<RsTexture&>(*this) = native;
    // A palettised native's pixels came from its palette.
    if (native.layout.paletteDepth == 4 || native.layout.paletteDepth == 8)
        sourceDepth = native.layout.paletteDepth;
    // The total is checked in 64 bits, so the cast to unsigned and the running offset `at` can't
    // wrap.
    const uint64_t total = native.levels.byteCount();
    if (total > 0x7FFFFFFFu)
        throw RsString("the texture %s holds too many bytes", 96, native.name.c_str());
    mipSizes.resize(native.levels.levelCount());
    raster.resize(static_cast<unsigned>(total));
    unsigned level = 0, at = 0;
    // Levels of 16, 4 and 4 bytes land at offsets 0, 16 and 20. An empty level copies nothing but
    // keeps its entry in mipSizes.
    native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        mipSizes.data[level++] = size;
        if (size)
            std::memcpy(raster.bytes() + at, bytes, size);
        at += size;
    });
}

TextureSet readTxdTextures(RsInStream& file, const RsString& baseName)
{
    RwTextureDictionarySection dictionary;
    readTxd(file, dictionary);
    auto textures = std::make_unique<RsTextureDictionary<TxdRasterTexture>>();
    textures->name = baseName;
    textures->allocate(dictionary.count, nullptr);
    for (unsigned i = 0; i < dictionary.count; ++i)
        textures->data[i].assign(dictionary.data[i]);
    TextureSet set;
    // The set keeps pointers to the elements, so the array is allocated at its full size before
    // this call; afterwards the set owns it and `textures` is null.
    set.adopt(std::move(textures));
    set.name = baseName;
    return set;
}
