// Summaries of TXD files for the info listing.
#include "rw/TxdSummary.h"

#include "rw/TextureDictionary.h"

// Reads and checks the whole file as summariseTxdFile does, throwing the same messages, and keeps
// just the textures.
std::vector<RwTextureSummary> summariseTxd(const RsString& path) { return summariseTxdFile(path).textures; }

// Reads the file into a full dictionary, pixels included, and copies out the few values the
// listing shows.
RwTxdSummary summariseTxdFile(const RsString& path)
{
    RsString baseName;
    RwTextureDictionarySection dictionary;
    bool empty = false;
    {
        // The inner block closes the file as soon as the dictionary is read.
        RsFileInStream file(baseName, path);
        // An empty file has no dictionary chunk, so the stamp would not be one the file holds. The
        // version is then left empty.
        empty = file.size() == 0;
        readTxd(file, dictionary);
    }
    RwTxdSummary txd;
    if (!empty)
        txd.version = rwVersionText(dictionary.stamp);
    txd.deviceId = dictionary.deviceId;
    // Every file seen holds natives of one platform: the first names it.
    if (dictionary.count)
        txd.platform = rwPlatformName(dictionary.data[0].layout.platform);
    std::vector<RwTextureSummary>& textures = txd.textures;
    textures.reserve(dictionary.count);
    for (const RwTextureNativeSection& native : dictionary) {
        RwTextureSummary summary;
        summary.name = native.name;
        summary.width = native.width;
        summary.height = native.height;
        // A native whose format has no name is still listed, as "unknown", rather than failing the
        // whole listing.
        std::optional<PixelFormat> format = pixelFormatOf(native);
        summary.format = format ? pixelFormatName(*format) : "unknown";
        summary.levelCount = native.levels.levelCount();
        summary.hasAlpha = native.hasAlpha != 0;
        summary.paletteDepth = native.layout.paletteDepth;
        textures.push_back(summary);
    }
    return txd;
}

// Works from textures in memory, before a TXD is written. The first count pointers must all be
// valid, as each is followed without a test.
std::vector<RwTextureSummary> summariseTextures(const RasterTexture* const* textures, unsigned count)
{
    std::vector<RwTextureSummary> summaries;
    summaries.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const RasterTexture& texture = *textures[i];
        // paletteDepth is not set here and stays 0, unlike for natives read from a file.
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
