// Summaries of TXD files for the info listing.
#include "rw/TxdSummary.h"

#include "rw/TextureDictionary.h"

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
        std::optional<PixelFormat> format = pixelFormatOf(native);
        summary.format = format ? pixelFormatName(*format) : "unknown";
        summary.levelCount = native.levels.levelCount();
        summary.hasAlpha = native.hasAlpha != 0;
        textures.push_back(summary);
    }
    return textures;
}

std::vector<RwTextureSummary> summariseTextures(const RasterTexture* const* textures, unsigned count)
{
    std::vector<RwTextureSummary> summaries;
    summaries.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const RasterTexture& texture = *textures[i];
        RwTextureSummary summary;
        summary.name = texture.name;
        summary.width = texture.width;
        summary.height = texture.height;
        std::optional<PixelFormat> format = pixelFormatOf(texture);
        summary.format = format ? pixelFormatName(*format) : "unknown";
        // The native's level count is one byte.
        summary.levelCount = texture.mipSizes.count & 0xFF;
        // DXT1 blocks may use their one bit of alpha: the texture says whether.
        summary.hasAlpha = format && *format != PixelFormat::dxt1 ? hasAlphaOf(*format) : texture.hasAlpha != 0;
        summaries.push_back(summary);
    }
    return summaries;
}
