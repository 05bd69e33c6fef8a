// The texture view's reading: the conversion's readTextures, the one decoder
// and the PNG writer beside it.
#include "app/TextureViewSource.h"

#include "core/FileStream.h"
#include "core/RsString.h"
#include "texture/PixelFormat.h"
#include "texture/PngImage.h"

namespace {

// Reads a texture file once and decodes its levels afterwards from what was kept. readTextureFile
// opens the stream and readTextures makes a TextureSet that ReadContents owns; the stream is gone
// when the function returns, so decodeLevel works from the set alone.
class ReadContents : public TextureFileContents {
public:
    explicit ReadContents(TextureSet read) : set(std::move(read))
    {
        for (const RasterTexture* texture : set) {
            // A texture whose format isn't recognised is still listed, as "unknown", so the list
            // has an entry for each one in the set.
            const std::optional<PixelFormat> format = pixelFormatOf(*texture);
            list.push_back({texture->name.c_str(), format ? pixelFormatName(*format) : "unknown", texture->width,
                            texture->height, texture->mipSizes.count});
        }
    }

    const std::vector<ViewedTexture>& textures() const override { return list; }

    RgbaImage decodeLevel(unsigned index, unsigned level) const override
    {
        if (index >= set.count())
            throw RsString("the file has no texture %u", 64, index);
        const RasterTexture& texture = set[index];
        if (level >= texture.mipSizes.count)
            throw RsString("texture %s has no level %u", 64, texture.name.c_str(), level);
        // The levels lie back to back from where level 0 begins.
        uint64_t start = texture.dataOffset();
        // With level sizes 2048, 512 and 128, level 2 starts 2560 bytes after dataOffset.
        for (unsigned i = 0; i < level; ++i)
            start += texture.mipSizes.data[i];
        const unsigned size = texture.mipSizes.data[level];
        // start is 64 bits wide, so adding up unsigned sizes doesn't wrap at 32 bits. A level that
        // ends exactly where the data ends passes.
        if (start + size > texture.raster.count)
            throw RsString("texture %s: level %u lies outside its pixel data", 64, texture.name.c_str(), level);
        // The :: is needed because this member hides the global function of the same name.
        return ::decodeLevel(texture, level, texture.raster.bytes() + start, size);
    }

private:
    TextureSet set;
    std::vector<ViewedTexture> list;
};

} // namespace

std::unique_ptr<TextureFileContents> readTextureFile(const std::string& path, InputFormat format, bool diffuseOnly)
{
    RsString baseName;
    RsFileInStream file(baseName, inputPathOf(path.c_str()));
    ReadOptions options;
    options.diffuseOnly = diffuseOnly;
    return std::make_unique<ReadContents>(readTextures(file, baseName, format, options));
}

void saveLevelAsPng(const std::string& path, const RgbaImage& image) { writePng(path, image); }
