// Summaries of TXD files for the info listing.
#include "rw/TxdSummary.h"

#include "rw/TextureDictionary.h"

const char* textureFormatName(const RsTexture& texture)
{
    static const char* const dxtNames[] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
    if (texture.dxtVersion == 0)
        return texture.hasAlpha ? "A8R8G8B8" : "X8R8G8B8";
    if (texture.dxtVersion <= 5)
        return dxtNames[texture.dxtVersion - 1];
    return "unknown";
}

std::vector<RwTextureSummary> summariseTxd(const RsString& path)
{
    RsString baseName;
    RwTextureDictionarySection dictionary;
    {
        RsFileInStream file(baseName, path);
        readTxd(file, dictionary);
    }
    std::vector<RwTextureSummary> textures;
    textures.reserve(dictionary.count);
    for (const RwTextureNativeSection& native : dictionary) {
        RwTextureSummary summary;
        summary.name = native.name;
        summary.width = native.width;
        summary.height = native.height;
        summary.format = textureFormatName(native);
        summary.levelCount = native.levels.levelCount();
        summary.hasAlpha = native.hasAlpha != 0;
        textures.push_back(summary);
    }
    return textures;
}
