// The textures of a set made into what the TXD options ask: each texture's
// format and level chain are decided first, then only the levels that change
// are decoded and encoded again, through the one decoder, encoder and mip
// filter that import uses; levels that stay are kept byte for byte.
#include "formats/TxdOutput.h"

#include <cstring>

#include "texture/Decode.h"
#include "texture/Encode.h"
#include "texture/MipChain.h"

namespace {

bool isPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

struct StoredLevel {
    const uint8_t* bytes;
    unsigned size;
};

// The levels of `texture` as they lie in its raster after dataOffset();
// fails, naming the texture, when the raster holds fewer bytes than its
// level sizes say.
std::vector<StoredLevel> storedLevels(const RasterTexture& texture)
{
    std::vector<StoredLevel> levels;
    uint64_t at = texture.dataOffset();
    for (unsigned i = 0; i < texture.mipSizes.count; ++i) {
        const unsigned size = texture.mipSizes.data[i];
        if (at > texture.raster.count || size > texture.raster.count - at)
            throw RsString("the texture %s holds fewer bytes than its levels need", 96, texture.name.c_str());
        levels.push_back({texture.raster.bytes() + at, size});
        at += size;
    }
    return levels;
}

bool anyTranslucent(const RgbaImage& image)
{
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255)
            return true;
    return false;
}

// The DXT format --compress gives a 32-bit texture whose levels are
// `levels`.
PixelFormat compressedFormat(TxdCompression compression, const std::vector<RgbaImage>& levels)
{
    if (compression == TxdCompression::dxt1)
        return PixelFormat::dxt1;
    if (compression == TxdCompression::dxt5)
        return PixelFormat::dxt5;
    for (const RgbaImage& level : levels)
        if (hasPartialAlpha(level))
            return PixelFormat::dxt5;
    return PixelFormat::dxt1;
}

// Replaces the levels of `texture` with `levels` in `format`; whatever its
// raster holds before dataOffset() (a Manhunt 2 texture's DDS header) stays.
void replaceLevels(RasterTexture& texture, PixelFormat format, bool hasAlpha,
                   const std::vector<std::vector<uint8_t>>& levels)
{
    const unsigned prefix = texture.dataOffset();
    uint64_t total = prefix;
    for (const std::vector<uint8_t>& level : levels)
        total += level.size();
    if (total > 0x7FFFFFFFu)
        throw RsString("the texture %s holds too many bytes", 96, texture.name.c_str());
    TexRasterStream raster(static_cast<unsigned>(total));
    if (prefix)
        std::memcpy(raster.bytes(), texture.raster.bytes(), prefix);
    texture.mipSizes.resize(static_cast<unsigned>(levels.size()));
    uint64_t at = prefix;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (!levels[i].empty())
            std::memcpy(raster.bytes() + at, levels[i].data(), levels[i].size());
        texture.mipSizes.data[i] = static_cast<unsigned>(levels[i].size());
        at += levels[i].size();
    }
    texture.raster = raster;
    setPixelFormat(texture, format);
    texture.hasAlpha = hasAlpha ? 1 : 0;
}

void prepareTexture(RasterTexture& texture, const TxdOutputOptions& options, std::vector<RsString>& notices)
{
    const char* name = texture.name.c_str();
    const std::optional<PixelFormat> known = pixelFormatOf(texture);
    if (!known)
        throw RsString("the texture %s is in no known format", 96, name);
    const PixelFormat source = *known;
    if (options.target) {
        if (std::optional<RsString> refused = targetRefusesSize(*options.target, texture.name, texture.width,
                                                                texture.height))
            throw *refused;
    }
    const std::vector<StoredLevel> stored = storedLevels(texture);
    if (stored.empty())
        return;

    // Decoded on first use: most textures need only level 0, or nothing.
    std::vector<RgbaImage> pictures(stored.size());
    std::vector<bool> decoded(stored.size(), false);
    auto picture = [&](unsigned level) -> const RgbaImage& {
        if (!decoded[level]) {
            pictures[level] = decodeLevel(texture, level, stored[level].bytes, stored[level].size);
            decoded[level] = true;
        }
        return pictures[level];
    };

    PixelFormat format = source;
    const bool palettised = options.keepPalettes && texture.sourceDepth != 0;
    if (options.compression != TxdCompression::none && bitsPerPixel(source) == 32 && !palettised) {
        if (!isPowerOfTwo(texture.width) || !isPowerOfTwo(texture.height)) {
            const RsString size("%u x %u", 32, texture.width, texture.height);
            notices.push_back(RsString("%s: not compressed: it is %s pixels, and DXT takes sides that are powers of two",
                                       160, name, size.c_str()));
        } else {
            for (unsigned i = 0; i < stored.size(); ++i)
                picture(i);
            format = compressedFormat(options.compression, pictures);
            if (format == PixelFormat::dxt1 && options.compression == TxdCompression::dxt1) {
                bool partial = false;
                for (const RgbaImage& level : pictures)
                    partial = partial || hasPartialAlpha(level);
                if (partial)
                    notices.push_back(RsString(
                        "%s: its translucent pixels are made opaque or transparent, as DXT1 keeps one bit of alpha",
                        128, name));
            }
        }
    }
    // A palettised texture's pixels go into a palette, which every target
    // holds.
    if (options.target && !palettised) {
        const PixelFormat held = targetFormat(*options.target, format);
        if (held != format) {
            const RsString formats("%s, the nearest to %s", 64, pixelFormatName(held), pixelFormatName(format));
            notices.push_back(RsString("%s: written as %s that %s's files hold", 128, name, formats.c_str(),
                                       options.target->gameName));
        }
        format = held;
    }

    const unsigned have = static_cast<unsigned>(stored.size());
    const unsigned full = fullChainLength(texture.width, texture.height);
    const unsigned count = options.mipmaps && have < full ? full : have;
    if (format == source && count == have)
        return;

    std::vector<std::vector<uint8_t>> levels(count);
    for (unsigned i = 0; i < have; ++i) {
        if (format == source)
            levels[i].assign(stored[i].bytes, stored[i].bytes + stored[i].size);
        else
            levels[i] = encodeLevel(picture(i), format);
    }
    if (count > have) {
        // The new levels are filtered from level 0, as import makes a chain.
        const std::vector<RgbaImage> chain = buildMipChain(picture(0), count, format == PixelFormat::dxt1);
        for (unsigned i = have; i < count; ++i)
            levels[i] = encodeLevel(chain[i], format);
    }
    bool alpha = texture.hasAlpha != 0;
    if (format != source)
        alpha = format == PixelFormat::dxt1 ? anyTranslucent(picture(0)) : hasAlphaOf(format);
    replaceLevels(texture, format, alpha, levels);
}

} // namespace

std::optional<TxdCompression> txdCompressionByName(const char* name)
{
    static const TxdCompression kinds[] = {TxdCompression::dxt1, TxdCompression::dxt5, TxdCompression::automatic};
    for (unsigned i = 0; i < 3; ++i)
        if (std::strcmp(txdCompressionNames[i], name) == 0)
            return kinds[i];
    return std::nullopt;
}

void prepareForTxd(TextureSet& set, const TxdOutputOptions& options)
{
    if (!options.any())
        return;
    if (options.keepPalettes) {
        bool any = false;
        for (const RasterTexture* texture : set)
            any = any || texture->sourceDepth != 0;
        if (!any && set.count() != 0)
            set.notices.push_back("none of its textures is palettised: written as without --keep-palettes");
    }
    for (RasterTexture* texture : set)
        prepareTexture(*texture, options, set.notices);
}
