// Import and pack: reading the target (a game file or a TXD file) and the
// TXD files and pictures, pairing textures by name, turning pictures into
// the target's textures (encoded, or the stored bytes where unchanged) and
// handing the result to the writer of the target's format.
#include "formats/Import.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "core/FileStream.h"
#include "core/WorkThreads.h"
#include "formats/Export.h"
#include "formats/Formats.h"
#include "formats/ReplacementKind.h"
#include "formats/bully/NftWriter.h"
#include "formats/manhunt2/GxTexture.h"
#include "formats/manhunt2/Mh2InStream.h"
#include "formats/manhunt2/Ps2PspWriter.h"
#include "formats/manhunt2/TcdtWriter.h"
#include "formats/manhunt2/WiiTexture.h"
#include "formats/manhunt2/WiiWriter.h"
#include "formats/stories/TexWriter.h"
#include "platform/File.h"
#include "platform/Paths.h"
#include "rw/TextureDictionary.h"
#include "rw/TxdRewrite.h"
#include "texture/DdsImage.h"
#include "texture/Decode.h"
#include "texture/Encode.h"
#include "texture/MipChain.h"
#include "texture/PixelFormat.h"
#include "texture/PngImage.h"

namespace {

// A game reads each level by its size and format: levels of any other length
// would be read shifted. The TXD reader takes whatever lengths a file gives.
void requireWholeLevels(const RwTextureNativeSection& texture)
{
    if (texture.width == 0 || texture.height == 0 || texture.levels.levelCount() == 0)
        throw RsString("the texture %s has no pixels", 96, texture.name.c_str());
    // The TXD reader gives every texture a format of the vocabulary.
    const PixelFormat format = *pixelFormatOf(texture);
    unsigned level = 0;
    texture.levels.forEachLevel([&](const uint8_t*, unsigned size) {
        const uint64_t expected = levelBytes(format, std::max(1u, unsigned(texture.width) >> level),
                                             std::max(1u, unsigned(texture.height) >> level));
        if (size != expected)
            throw RsString("the texture %s has a level %u of %u bytes, which its size and format don't give", 128,
                           texture.name.c_str(), level, size);
        ++level;
    });
}

// The console writers decode any texture a TXD holds.
void requireKnownFormat(const RsTexture& texture)
{
    if (!pixelFormatOf(texture))
        throw RsString("the texture %s is in no known format", 128, texture.name.c_str());
}

struct TxdFiles {
    struct Texture {
        const RwTextureNativeSection* native;
        const char* path;
    };
    std::vector<Texture> textures;
};

TxdFiles texturesOf(const std::vector<TxdInput>& inputs, void (*requireFormat)(const RsTexture&))
{
    TxdFiles files;
    for (const TxdInput& input : inputs)
        for (const RwTextureNativeSection& native : *input.dictionary) {
            requireFormat(native);
            requireWholeLevels(native);
            files.textures.push_back({&native, input.name.c_str()});
        }
    return files;
}

std::string foldedName(const RsString& name)
{
    std::string folded(name.c_str());
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

} // namespace

// Whether a TXD texture of another format shows the pixels the game texture
// does, level by level (a 16-bit or palettised texture read back as 32-bit
// pixels).
bool samePixels(const RwTextureNativeSection& txd, const RasterTexture& game)
{
    std::vector<RgbaImage> theirs;
    unsigned level = 0;
    try {
        txd.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
            theirs.push_back(decodeLevel(txd, level++, bytes, size));
        });
        uint64_t at = game.dataOffset();
        for (unsigned i = 0; i < game.mipSizes.count; ++i) {
            const unsigned size = game.mipSizes.data[i];
            if (at > game.raster.count || size > game.raster.count - at ||
                decodeLevel(game, i, game.raster.bytes() + at, size).pixels != theirs[i].pixels)
                return false;
            at += size;
        }
    } catch (const RsString&) {
        return false;
    }
    return true;
}

bool sameAsGame(const RwTextureNativeSection& txd, const RasterTexture& game)
{
    if (pixelFormatOf(txd) && pixelFormatOf(game) && pixelFormatOf(txd) != pixelFormatOf(game) &&
        txd.width == game.width && txd.height == game.height && txd.levels.levelCount() == game.mipSizes.count &&
        game.mipSizes.count != 0)
        return samePixels(txd, game);
    if (txd.dxtVersion != game.dxtVersion || txd.width != game.width || txd.height != game.height ||
        txd.levels.levelCount() != game.mipSizes.count || game.raster.count < game.dataOffset())
        return false;
    // Offsets, not pointers: the raster of a texture without pixels has no
    // storage to point into.
    const uint64_t end = game.raster.count;
    uint64_t at = game.dataOffset();
    bool same = true;
    unsigned level = 0;
    txd.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        if (!same || size != game.mipSizes.data[level] || size > end - at ||
            (size != 0 && std::memcmp(bytes, game.raster.bytes() + at, size) != 0))
            same = false;
        if (same)
            at += size;
        ++level;
    });
    return same;
}

namespace {

// Pairs every TXD texture with a game texture of its name and returns, per
// game texture, the TXD texture that replaces it (nullptr: none, or one that
// holds the same image).
std::vector<const RwTextureNativeSection*> pairTextures(const TxdFiles& txd, const std::vector<RasterTexture*>& game,
                                                        const RsString& gamePath, std::vector<WrittenTexture>& written,
                                                        std::vector<bool>& paired,
                                                        std::vector<RsString>* unmatched = nullptr)
{
    paired.assign(game.size(), false);
    std::map<std::string, std::vector<unsigned>> byName;
    for (unsigned i = static_cast<unsigned>(game.size()); i-- > 0;)
        byName[foldedName(game[i]->name)].push_back(i);
    std::vector<const RwTextureNativeSection*> replacements(game.size(), nullptr);
    for (const TxdFiles::Texture& texture : txd.textures) {
        auto found = byName.find(foldedName(texture.native->name));
        if (unmatched && (found == byName.end() || found->second.empty())) {
            unmatched->push_back(RsString("%s in %s", 256, texture.native->name.c_str(), texture.path));
            continue;
        }
        if (found == byName.end())
            throw RsString("the texture %s of %s has no namesake in %s: nothing was written", 128,
                           texture.native->name.c_str(), texture.path, gamePath.c_str());
        if (found->second.empty())
            throw RsString("the texture %s comes more often in the TXD files than in %s: nothing was written", 128,
                           texture.native->name.c_str(), gamePath.c_str());
        const unsigned index = found->second.back();
        found->second.pop_back();
        paired[index] = true;
        const bool changed = !sameAsGame(*texture.native, *game[index]);
        if (changed)
            replacements[index] = texture.native;
        written.push_back({texture.native->name, changed, index});
    }
    return replacements;
}

void readWholeFile(const RsString& path, BufferStream& bytes)
{
    RsString baseName;
    RsFileInStream file(baseName, path);
    bytes.resize(file.size());
    bytes.readContent(file);
}

// Formats a TXD texture native holds: any the vocabulary names.
void requireTxdFormat(const RsTexture& texture)
{
    if (!pixelFormatOf(texture))
        throw RsString("the texture %s has DXT version %u, which names no format", 96, texture.name.c_str(),
                       unsigned(texture.dxtVersion));
}

// printf into a message of any length and number of arguments.
RsString message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&text[0], size_t(n) + 1, format, again);
    va_end(again);
    return RsString(text.c_str());
}

bool isPowerOfTwo(unsigned side) { return side != 0 && (side & (side - 1)) == 0; }

// The name of the file at `path`, without its folder: after the last '/',
// or on Windows the last '/' or '\\'.
std::string fileNameOf(const RsString& path)
{
    return platform::utf8Path(platform::nativePath(path.c_str()).filename());
}

bool endsWithFolded(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && foldedName(RsString(text.substr(text.size() - n).c_str())) == suffix;
}

// Where each stored level of `texture` lies, checked against its raster.
std::vector<std::pair<const uint8_t*, unsigned>> storedLevels(const RasterTexture& texture)
{
    std::vector<std::pair<const uint8_t*, unsigned>> levels;
    uint64_t at = texture.dataOffset();
    for (unsigned level = 0; level < texture.mipSizes.count; ++level) {
        const unsigned size = texture.mipSizes.data[level];
        if (at > texture.raster.count || size > texture.raster.count - at)
            throw RsString("the texture %s has a level %u outside its pixel data", 96, texture.name.c_str(), level);
        levels.emplace_back(texture.raster.bytes() + at, size);
        at += size;
    }
    return levels;
}

PixelFormat formatOfGame(const RasterTexture& texture)
{
    const std::optional<PixelFormat> format = pixelFormatOf(texture);
    if (!format)
        throw RsString("the texture %s has DXT version %u, which names no format", 96, texture.name.c_str(),
                       unsigned(texture.dxtVersion));
    return *format;
}

// The format a picture is encoded into: --format, else the replaced
// texture's own (DXT2 and DXT4, which no encoder writes, as DXT3 and DXT5).
PixelFormat encodedFormat(const RasterTexture& original, const ImportOptions& options)
{
    if (options.format)
        return *options.format;
    const PixelFormat format = formatOfGame(original);
    return format == PixelFormat::dxt2 ? PixelFormat::dxt3 : format == PixelFormat::dxt4 ? PixelFormat::dxt5 : format;
}

std::unique_ptr<RwTextureNativeSection> nativeOf(const RasterTexture& original, PixelFormat format, unsigned width,
                                                 unsigned height, const std::vector<std::vector<uint8_t>>& levels,
                                                 bool hasAlpha)
{
    auto native = std::make_unique<RwTextureNativeSection>();
    native->name = original.name;
    native->width = static_cast<uint16_t>(width);
    native->height = static_cast<uint16_t>(height);
    setPixelFormat(*native, format);
    native->hasAlpha = hasAlpha ? 1 : 0;
    native->levels.resize(static_cast<unsigned>(levels.size()));
    for (unsigned i = 0; i < levels.size(); ++i) {
        TexRasterStream& level = native->levels.data[i];
        level.resize(static_cast<unsigned>(levels[i].size()));
        if (!levels[i].empty())
            std::memcpy(level.bytes(), levels[i].data(), levels[i].size());
    }
    return native;
}

// The stored levels of `original` as a replacement: what an unchanged
// picture gives.
std::unique_ptr<RwTextureNativeSection> storedCopy(const RasterTexture& original)
{
    std::vector<std::vector<uint8_t>> levels;
    for (const auto& level : storedLevels(original))
        levels.emplace_back(level.first, level.first + level.second);
    return nativeOf(original, formatOfGame(original), original.width, original.height, levels, original.hasAlpha != 0);
}

// The form a Wii texture's TPL stores it in ("CMPR", "RGBA8", ...); empty
// for a texture of any other file.
std::string wiiFormOf(const RasterTexture& texture)
{
    const Mh2Texture* mh2 = dynamic_cast<const Mh2Texture*>(&texture);
    return mh2 ? mh2->wiiForm.c_str() : "";
}

// How messages name the format a picture for `original` is stored in: on the
// Wii by its GX name (--format dxt1 stores CMPR, argb RGBA8; without it the
// texture keeps its form), elsewhere by the format's own.
std::string storedFormName(PixelFormat format, const RasterTexture& original, const ImportOptions& options)
{
    const std::string wii = wiiFormOf(original);
    if (wii.empty())
        return pixelFormatName(format);
    if (options.format)
        return *options.format == PixelFormat::dxt1 ? "CMPR" : "RGBA8";
    return wii;
}

// DXT blocks cover 4 x 4 pixels and the games halve each level: their sides
// are powers of two.
void requirePictureSides(PixelFormat format, const std::string& formName, unsigned width, unsigned height,
                         const RasterTexture& original, const std::string& path)
{
    if (isDxt(format) && (!isPowerOfTwo(width) || !isPowerOfTwo(height)))
        throw message("%s is %u x %u pixels: the %s texture %s needs sides that are powers of two (such as 256 x 128)",
                      path.c_str(), width, height, formName.c_str(), original.name.c_str());
}

bool anyTranslucent(const RgbaImage& image)
{
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255)
            return true;
    return false;
}

// A texture --add makes of a picture for a TXD: its recorded name, else its
// file name; one level, in --format's format or as 32-bit pixels (with alpha
// when any pixel is translucent).
std::unique_ptr<RwTextureNativeSection> newTextureFromPng(const PngPicture& png, const std::string& stem,
                                                          const RsString& path, const ImportOptions& options)
{
    auto native = std::make_unique<RwTextureNativeSection>();
    native->name = png.textureName.empty() ? stem.c_str() : png.textureName.c_str();
    const RgbaImage& image = png.image;
    native->width = static_cast<uint16_t>(image.width);
    native->height = static_cast<uint16_t>(image.height);
    const bool alpha = anyTranslucent(image);
    const PixelFormat format =
        options.format ? *options.format : alpha ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8;
    if (format == PixelFormat::dxt1 && hasPartialAlpha(image))
        throw message("%s has translucent pixels, which DXT1 can't hold (its alpha is 0 or 255): add it with "
                      "--format dxt5, or make every alpha 0 or 255",
                      path.c_str());
    if (isDxt(format) && (!isPowerOfTwo(image.width) || !isPowerOfTwo(image.height)))
        throw message("%s is %u x %u pixels: a %s texture needs sides that are powers of two (such as 256 x 128)",
                      path.c_str(), image.width, image.height, pixelFormatName(format));
    setPixelFormat(*native, format);
    native->hasAlpha = format == PixelFormat::dxt1 ? alpha : hasAlphaOf(format);
    const std::vector<uint8_t> level = encodeLevel(image, format);
    native->levels.resize(1);
    native->levels.data[0].resize(static_cast<unsigned>(level.size()));
    std::memcpy(native->levels.data[0].bytes(), level.data(), level.size());
    native->layout.paletteDepth = static_cast<uint8_t>(options.paletteDepth);
    return native;
}

// A texture --add makes of a DDS file: its format and levels as they stand.
std::unique_ptr<RwTextureNativeSection> newTextureFromDds(const DdsImage& dds, const std::string& stem,
                                                          const RsString& path)
{
    auto native = std::make_unique<RwTextureNativeSection>();
    native->name = dds.textureName.empty() ? stem.c_str() : dds.textureName.c_str();
    native->width = static_cast<uint16_t>(dds.width);
    native->height = static_cast<uint16_t>(dds.height);
    setPixelFormat(*native, dds.format);
    bool alpha = hasAlphaOf(dds.format);
    if (dds.format == PixelFormat::dxt1)
        alpha = dds.dxt1Alpha || anyTranslucent(decodePixels(dds.format, dds.width, dds.height, dds.levels[0].data(),
                                                             static_cast<unsigned>(dds.levels[0].size()),
                                                             path.c_str()));
    native->hasAlpha = alpha ? 1 : 0;
    native->levels.resize(static_cast<unsigned>(dds.levels.size()));
    for (size_t i = 0; i < dds.levels.size(); ++i) {
        native->levels.data[i].resize(static_cast<unsigned>(dds.levels[i].size()));
        if (!dds.levels[i].empty())
            std::memcpy(native->levels.data[i].bytes(), dds.levels[i].data(), dds.levels[i].size());
    }
    return native;
}

// The replacement a picture (and level pictures, by level) gives for
// `original`; nullptr when it shows what is stored.
std::unique_ptr<RwTextureNativeSection> fromPicture(const RgbaImage& picture,
                                                    const std::map<unsigned, RgbaImage>& levelPictures,
                                                    const RasterTexture& original, const ImportOptions& options,
                                                    const std::string& path, unsigned levelsKept = 0)
{
    PixelFormat format = encodedFormat(original, options);
    // 32-bit pixels without alpha would drop a translucent picture's: it
    // takes the 32-bit format with alpha, unless --format says otherwise.
    if (format == PixelFormat::x8r8g8b8 && !options.format) {
        bool translucent = anyTranslucent(picture);
        for (const auto& level : levelPictures)
            translucent = translucent || anyTranslucent(level.second);
        if (translucent)
            format = PixelFormat::a8r8g8b8;
    }
    const auto stored = storedLevels(original);
    // Without --format a picture of what is stored keeps it, also where the
    // encoder would write another format (DXT2 and DXT4 as DXT3 and DXT5).
    if ((format == formatOfGame(original) || !options.format) && picture.width == original.width &&
        picture.height == original.height &&
        !stored.empty()) {
        bool same = decodeLevel(original, 0, stored[0].first, stored[0].second).pixels == picture.pixels;
        for (const auto& [level, image] : levelPictures) {
            if (!same)
                break;
            same = level < stored.size() &&
                   decodeLevel(original, level, stored[level].first, stored[level].second).pixels == image.pixels &&
                   image.width == levelSide(original.width, level) && image.height == levelSide(original.height, level);
        }
        if (same)
            return nullptr;
    }
    const std::string formName = storedFormName(format, original, options);
    // The sides a DXT1 texture needs hold for a Wii CMPR texture whose
    // picture is given as 32-bit pixels below.
    requirePictureSides(format, formName, picture.width, picture.height, original, path);
    // Bully's DXT1 pixel format declares no alpha, so the game (and the
    // reader) take its blocks as opaque: a picture with any alpha below 255
    // goes into the format that declares it, DXT5, unless --format asks for
    // DXT1.
    if (format == PixelFormat::dxt1 && dynamic_cast<const NifTexture*>(&original)) {
        bool clear = anyTranslucent(picture);
        for (const auto& level : levelPictures)
            clear = clear || anyTranslucent(level.second);
        if (clear && options.format)
            throw message("%s has pixels with alpha below 255, which the Bully DXT1 texture %s can't show (a Bully "
                          "DXT1 texture declares no alpha, so its pixels are drawn opaque): import it without "
                          "--format, which stores it as DXT5, or make every alpha 255",
                          path.c_str(), original.name.c_str());
        if (clear)
            format = PixelFormat::dxt5;
    }
    if (format == PixelFormat::dxt1) {
        bool partial = hasPartialAlpha(picture);
        for (const auto& level : levelPictures)
            partial = partial || hasPartialAlpha(level.second);
        const bool wii = !wiiFormOf(original).empty();
        if (partial && wii && !options.format) {
            // The Wii writer gives a CMPR texture with translucent pixels an
            // IA8 alpha image, as the game stores its translucent textures.
            format = PixelFormat::a8r8g8b8;
        } else if (partial && wii) {
            throw message("%s has translucent pixels, which the CMPR texture %s can't hold alone (its alpha is 0 or "
                          "255): import it without --format, which adds an IA8 alpha image, or make every alpha 0 "
                          "or 255",
                          path.c_str(), original.name.c_str());
        } else if (partial) {
            throw message("%s has translucent pixels, which the %s texture %s can't hold (its alpha is 0 or 255): "
                          "import it with --format dxt5, or make every alpha 0 or 255",
                          path.c_str(), formName.c_str(), original.name.c_str());
        }
    }
    const bool sameSize = picture.width == original.width && picture.height == original.height;
    // A texture without a level chain (interface art) gets none; one of a
    // new size gets the whole chain.
    const unsigned storedCount = std::max(1u, unsigned(original.mipSizes.count));
    unsigned count = sameSize || storedCount == 1 ? storedCount : fullChainLength(picture.width, picture.height);
    // Levels the target's writer drops are not filtered (each level is
    // filtered from level 0 alone, so the others come out the same).
    if (levelsKept != 0 && levelPictures.empty())
        count = std::min(count, levelsKept);
    for (const auto& [level, image] : levelPictures) {
        if (level >= count)
            throw message("a level %u is given with %s, but the texture %s gets %u levels", level, path.c_str(),
                          original.name.c_str(), count);
        if (image.width != levelSide(picture.width, level) || image.height != levelSide(picture.height, level))
            throw message("the level %u given with %s is %u x %u pixels: level %u of %s is %u x %u", level,
                          path.c_str(), image.width, image.height, level, original.name.c_str(),
                          levelSide(picture.width, level), levelSide(picture.height, level));
    }
    std::vector<RgbaImage> chain = buildMipChain(picture, count, format == PixelFormat::dxt1);
    for (const auto& [level, image] : levelPictures)
        chain[level] = image;
    std::vector<std::vector<uint8_t>> levels;
    for (const RgbaImage& level : chain)
        levels.push_back(encodeLevel(level, format));
    // DXT1 says whether its blocks use their one bit of alpha.
    bool alpha = hasAlphaOf(format);
    if (format == PixelFormat::dxt1)
        for (const RgbaImage& level : chain)
            alpha = alpha || anyTranslucent(level);
    return nativeOf(original, format, picture.width, picture.height, levels, alpha);
}

// The replacement a DDS file gives, its format and levels as they stand;
// nullptr when they are the stored ones.
std::unique_ptr<RwTextureNativeSection> fromDds(const DdsImage& dds, const RasterTexture& original,
                                                const std::string& path)
{
    if (dds.format == PixelFormat::dxt2 || dds.format == PixelFormat::dxt4)
        throw message("%s is a DDS file of format %s: Korvel takes DXT1, DXT3, DXT5, A8R8G8B8 and X8R8G8B8",
                      path.c_str(), pixelFormatName(dds.format));
    if (dds.format == formatOfGame(original) && dds.width == original.width && dds.height == original.height) {
        const auto stored = storedLevels(original);
        bool same = stored.size() == dds.levels.size();
        for (size_t i = 0; same && i < stored.size(); ++i)
            same = stored[i].second == dds.levels[i].size() &&
                   (stored[i].second == 0 || std::memcmp(stored[i].first, dds.levels[i].data(), stored[i].second) == 0);
        if (same)
            return nullptr;
    }
    // A texture whose format DDS files don't hold (16-bit, luminance,
    // palettised TXD textures) exports as A8R8G8B8: the same pixels keep it.
    if (dds.format == PixelFormat::a8r8g8b8 && formatOfGame(original) != dds.format && dds.width == original.width &&
        dds.height == original.height) {
        const auto stored = storedLevels(original);
        bool same = stored.size() == dds.levels.size();
        try {
            for (unsigned i = 0; same && i < stored.size(); ++i) {
                const RgbaImage mine = decodeLevel(original, i, stored[i].first, stored[i].second);
                same = decodePixels(dds.format, mine.width, mine.height, dds.levels[i].data(),
                                    static_cast<unsigned>(dds.levels[i].size()), original.name.c_str(), i)
                           .pixels == mine.pixels;
            }
        } catch (const RsString&) {
            same = false; // levels that don't decode show nothing the picture does
        }
        if (same)
            return nullptr;
    }
    requirePictureSides(dds.format, storedFormName(dds.format, original, {}), dds.width, dds.height, original, path);
    bool alpha = hasAlphaOf(dds.format);
    if (dds.format == PixelFormat::dxt1)
        alpha = anyTranslucent(decodePixels(dds.format, dds.width, dds.height, dds.levels[0].data(),
                                            static_cast<unsigned>(dds.levels[0].size()), original.name.c_str()));
    return nativeOf(original, dds.format, dds.width, dds.height, dds.levels, alpha);
}

using FileKind = ReplacementKind;

FileKind kindOf(const BufferStream& bytes, const RsString& path)
{
    return replacementKindOf(bytes.bytes(), bytes.count, path.c_str());
}

} // namespace

std::unique_ptr<RwTextureDictionarySection> readTxdFile(const RsString& path)
{
    auto dictionary = std::make_unique<RwTextureDictionarySection>();
    try {
        RsString baseName;
        RsFileInStream file(baseName, path);
        readTxd(file, *dictionary);
        unpackForImport(*dictionary);
    } catch (const RsString& failure) {
        throw RsString("%s: %s", 256, path.c_str(), failure.c_str());
    }
    return dictionary;
}

std::vector<TxdInput> readTxdFiles(const std::vector<RsString>& paths)
{
    std::vector<TxdInput> inputs;
    for (const RsString& path : paths)
        inputs.push_back({path, readTxdFile(path)});
    return inputs;
}


struct GameFileImport::Target {
    enum Kind { manhunt2Pc, manhunt2Ps2Psp, manhunt2Wii, bully, stories, txd };
    Kind kind = txd;
    std::unique_ptr<Mh2InStream> envelope;
    BufferStream* plain = nullptr; // the Manhunt 2 dictionary, inflated when compressed
    Tcdt tcdt;
    Nft nft;
    Tex tex;
    RwTextureDictionarySection dictionary;
    std::vector<std::unique_ptr<TxdRasterTexture>> txdTextures;
    std::vector<RasterTexture*> textures; // as readTextures or the TXD reader list them
    void (*requireFormat)(const RsTexture&) = requireTxdFormat;
    std::vector<uint32_t> wiiWanted; // the GX format --format asks for, by texture

    // Fails, naming what the target takes, for a --format it can't store.
    void requireFormatOption(const ImportOptions& options, const RsString& path) const;
    // Wii: notes in `texture` the form its replacement is stored in, when
    // that is not the one the texture had.
    void noteForm(WrittenTexture& texture, const RsTexture& replacement) const
    {
        if (kind != manhunt2Wii)
            return;
        const uint8_t* record = plain->bytes() + tcdt.recordOffsets.data[texture.index];
        const std::string form =
            wiiReplacedForm(plain->bytes() + loadBE32(record + wiiRecord::tpl), replacement,
                            texture.index < wiiWanted.size() ? wiiWanted[texture.index] : wiiOriginalForm);
        if (form != tcdt.data[texture.index].wiiForm.c_str())
            texture.newForm = form.c_str();
    }
};

void GameFileImport::Target::requireFormatOption(const ImportOptions& options, const RsString& path) const
{
    if (!options.format)
        return;
    // The name the option was given as: pal8 and pal4 are A8R8G8B8 pixels
    // with a palette depth, argb the first name of A8R8G8B8.
    std::string asked = options.paletteDepth == 8 ? "pal8" : options.paletteDepth == 4 ? "pal4" : "";
    for (const char* name : encodedFormatNames)
        if (asked.empty() && encodedFormatByName(name) == options.format)
            asked = name;
    // pal8 and pal4 are taken as argb where no palette is stored.
    const PixelFormat format = *options.format;
    switch (kind) {
    case txd:
        return;
    case manhunt2Pc:
    case bully:
        if (isDxt(format) || format == PixelFormat::a8r8g8b8)
            return;
        throw message("--format %s: %s is a %s file, which takes --format dxt1, dxt3, dxt5 and argb (pal8 and pal4 "
                      "as argb): nothing was written",
                      asked.c_str(), path.c_str(), kind == bully ? "Bully nft" : "Manhunt 2 PC");
    case manhunt2Wii:
        if (format == PixelFormat::dxt1 || format == PixelFormat::a8r8g8b8)
            return;
        throw message("--format %s: %s is a Manhunt 2 Wii file, which takes --format dxt1 (CMPR) and argb (RGBA8; "
                      "pal8 and pal4 as argb); without --format each texture keeps its form, and a translucent "
                      "picture for a CMPR texture gets an IA8 alpha image: nothing was written",
                      asked.c_str(), path.c_str());
    case manhunt2Ps2Psp:
        throw message("--format %s: %s is a Manhunt 2 %s file, which stores each texture in the form it has (a 4- or "
                      "8-bit palette, or 32-bit pixels) and takes no --format: nothing was written",
                      asked.c_str(), path.c_str(), tcdt.platform == Mh2Platform::ps2 ? "PS2" : "PSP");
    case stories:
        throw message("--format %s: %s is a Stories file, which stores each texture in the form it has (a 4- or "
                      "8-bit palette, or 32-bit pixels) and takes no --format: nothing was written",
                      asked.c_str(), path.c_str());
    }
}

GameFileImport::GameFileImport(const RsString& path, const std::vector<RsString>& txdPaths, Mh2Platform platform)
    : GameFileImport(path, txdPaths, ImportOptions{std::nullopt, platform})
{
}

GameFileImport::GameFileImport(const RsString& gameName, const uint8_t* gameFile, unsigned size,
                               const std::vector<TxdInput>& txd, Mh2Platform platform)
    : gamePath(gameName), platform(platform), original(size, gameFile)
{
    prepare(txd);
}

GameFileImport::GameFileImport(const RsString& path, const std::vector<RsString>& replacementPaths,
                               const ImportOptions& options)
    : gamePath(path), platform(options.platform), formatChosen(options.format.has_value()),
      paletteDepth(options.paletteDepth)
{
    readWholeFile(gamePath, original);
    open();
    target->requireFormatOption(options, gamePath);
    std::vector<ReplacementFile> files(replacementPaths.size());
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].path = replacementPaths[i];
        readWholeFile(replacementPaths[i], files[i].bytes);
    }
    finish(pairFiles(files, options));
}

GameFileImport::GameFileImport(const RsString& gameName, const uint8_t* gameFile, unsigned size,
                               const std::vector<ReplacementFile>& files, const ImportOptions& options)
    : gamePath(gameName), platform(options.platform), formatChosen(options.format.has_value()),
      paletteDepth(options.paletteDepth), original(size, gameFile)
{
    open();
    target->requireFormatOption(options, gamePath);
    finish(pairFiles(files, options));
}

GameFileImport::GameFileImport(const RsString& path, const std::vector<const RwTextureNativeSection*>& byIndex,
                               const ImportOptions& options)
    : gamePath(path), platform(options.platform), formatChosen(options.format.has_value()),
      paletteDepth(options.paletteDepth)
{
    readWholeFile(gamePath, original);
    open();
    target->requireFormatOption(options, gamePath);
    if (byIndex.size() != target->textures.size())
        throw RsString("%s holds %u textures, not as many as the replacements given", 256, gamePath.c_str(),
                       unsigned(target->textures.size()));
    std::vector<const RwTextureNativeSection*> replacements(byIndex.size(), nullptr);
    for (size_t i = 0; i < byIndex.size(); ++i) {
        if (!byIndex[i])
            continue;
        target->requireFormat(*byIndex[i]);
        requireWholeLevels(*byIndex[i]);
        const bool changed = !sameAsGame(*byIndex[i], *target->textures[i]);
        if (changed)
            replacements[i] = byIndex[i];
        written.push_back({target->textures[i]->name, changed, static_cast<unsigned>(i)});
        if (changed)
            target->noteForm(written.back(), *byIndex[i]);
    }
    finish(replacements);
}

void GameFileImport::prepare(const std::vector<TxdInput>& txdInputs)
{
    open();
    TxdFiles txd = texturesOf(txdInputs, target->requireFormat);
    std::vector<bool> paired;
    const std::vector<const RwTextureNativeSection*> replacements =
        pairTextures(txd, target->textures, gamePath, written, paired);
    for (WrittenTexture& texture : written)
        if (texture.changed)
            target->noteForm(texture, *replacements[texture.index]);
    finish(replacements);
}

void GameFileImport::open()
{
    target = std::make_unique<Target>();
    const FileSignature signature = detectStreamFormat(original);
    if (signature == FileSignature{FileSignature::game, InputFormat::manhunt2}) {
        original.moveTo(0);
        target->envelope = std::make_unique<Mh2InStream>(original);
        BufferStream* inflated = target->envelope->decompressedData();
        compressed = inflated != nullptr;
        target->plain = inflated ? inflated : &original;
        target->plain->moveTo(0);
        target->tcdt.load(*target->plain, platform);
        wii = target->tcdt.platform == Mh2Platform::wii;
        if (target->tcdt.platform == Mh2Platform::pc) {
            target->kind = Target::manhunt2Pc;
            target->requireFormat = requireMh2PcFormat;
        } else {
            // The console writers decode any format and store it as the file does.
            target->kind = wii ? Target::manhunt2Wii : Target::manhunt2Ps2Psp;
            target->requireFormat = requireKnownFormat;
        }
        for (Mh2Texture& texture : target->tcdt)
            target->textures.push_back(&texture);
    } else if (signature == FileSignature{FileSignature::game, InputFormat::bully}) {
        original.moveTo(0);
        target->nft.load(original, true);
        target->kind = Target::bully;
        target->requireFormat = requireNifFormat;
        for (NifTexture& texture : target->nft)
            target->textures.push_back(&texture);
    } else if (signature == FileSignature{FileSignature::game, InputFormat::stories}) {
        original.moveTo(0);
        target->tex.load(original);
        target->kind = Target::stories;
        // Any format: the writer decodes it and lays it out as the file does.
        target->requireFormat = [](const RsTexture&) {};
        for (StoriesTexture& texture : target->tex)
            target->textures.push_back(&texture);
    } else if (signature.kind == FileSignature::txd) {
        original.moveTo(0);
        try {
            readTxd(original, target->dictionary);
        } catch (const RsString& failure) {
            throw RsString("%s: %s", 256, gamePath.c_str(), failure.c_str());
        }
        requireWritableTxd(target->dictionary, gamePath);
        target->kind = Target::txd;
        target->requireFormat = requireTxdFormat;
        for (const RwTextureNativeSection& native : target->dictionary) {
            target->txdTextures.push_back(std::make_unique<TxdRasterTexture>());
            target->txdTextures.back()->assign(native);
            target->textures.push_back(target->txdTextures.back().get());
        }
    } else {
        throw RsString("%s is not a Manhunt 2 tex, Bully nft, Stories chk or TXD file: textures are imported into those only", 128,
                       gamePath.c_str());
    }
}

std::vector<const RwTextureNativeSection*> GameFileImport::pairFiles(const std::vector<ReplacementFile>& files,
                                                                     const ImportOptions& options)
{
    struct Picture {
        RsString path;
        std::string recorded; // the texture name the file records
        std::string stem;     // the file name without its extension
        bool dds = false;
        PngPicture png;
        DdsImage ddsImage;
    };
    // Each file is read on its own, on the pool's threads: TXD files parsed,
    // pictures decoded. A failure is the first file's in order.
    struct ReadFile {
        std::unique_ptr<RwTextureDictionarySection> dictionary; // a TXD file
        Picture picture;                                        // else a picture
    };
    std::vector<ReadFile> read(files.size());
    forEachOnThreads(files.size(), 0, [&](size_t i) {
        const RsString& path = files[i].path;
        const BufferStream& bytes = files[i].bytes;
        const FileKind kind = kindOf(bytes, path);
        if (kind == FileKind::txd) {
            auto dictionary = std::make_unique<RwTextureDictionarySection>();
            try {
                BufferStream in(bytes.count, bytes.bytes());
                readTxd(in, *dictionary);
                unpackForImport(*dictionary);
            } catch (const RsString& failure) {
                throw RsString("%s: %s", 256, path.c_str(), failure.c_str());
            }
            read[i].dictionary = std::move(dictionary);
            return;
        }
        Picture& picture = read[i].picture;
        picture.path = path;
        picture.dds = kind == FileKind::dds;
        const std::string fileName = fileNameOf(path);
        const char* extension = picture.dds ? ".dds" : ".png";
        picture.stem = endsWithFolded(fileName, extension) ? fileName.substr(0, fileName.size() - 4) : fileName;
        if (picture.dds) {
            picture.ddsImage = decodeDds(bytes.bytes(), bytes.count, path.c_str());
            picture.recorded = picture.ddsImage.textureName;
        } else {
            picture.png = decodePng(bytes.bytes(), bytes.count, path.c_str());
            picture.recorded = picture.png.textureName;
        }
    });
    std::vector<Picture> found;
    std::vector<TxdInput> txdInputs;
    for (size_t i = 0; i < files.size(); ++i) {
        if (read[i].dictionary)
            txdInputs.push_back({files[i].path, std::move(read[i].dictionary)});
        else
            found.push_back(std::move(read[i].picture));
    }
    read.clear();

    // --add keeps what names no texture, to append it.
    std::vector<RsString> leftOut;
    std::vector<RsString>* unmatched = options.unmatched ? options.unmatched : options.add ? &leftOut : nullptr;
    markRemoved(options);
    const std::vector<RasterTexture*>& textures = target->textures;
    TxdFiles txd = texturesOf(txdInputs, target->requireFormat);
    std::vector<bool> paired;
    std::vector<const RwTextureNativeSection*> replacements =
        pairTextures(txd, textures, gamePath, written, paired, unmatched);
    txdFiles = std::move(txdInputs);
    const size_t fromTxd = written.size();

    // Pictures find their texture by the name they record, else by the file
    // name export gave them.
    std::vector<RsString> names;
    for (const RasterTexture* texture : textures)
        names.push_back(texture->name);
    std::map<std::string, unsigned> byStem;
    const std::vector<RsString> exported = exportNamesOf(names, PictureFormat::png);
    for (unsigned i = 0; i < exported.size(); ++i) {
        const std::string name = exported[i].c_str();
        byStem[foldedName(RsString(name.substr(0, name.size() - 4).c_str()))] = i;
    }
    // The texture a picture names; with unmatched pictures listed, noTexture
    // for one that names none.
    constexpr unsigned noTexture = ~0u;
    auto resolve = [&](const Picture& picture, const std::string& stem) -> unsigned {
        auto byFile = byStem.find(foldedName(RsString(stem.c_str())));
        auto none = [&] {
            unmatched->push_back(picture.path);
            return noTexture;
        };
        if (picture.recorded.empty()) {
            if (byFile == byStem.end() && unmatched)
                return none();
            if (byFile == byStem.end())
                throw message("the picture %s names no texture of %s: its file name is none that export gives, and "
                              "it records no texture name: nothing was written",
                              picture.path.c_str(), gamePath.c_str());
            return byFile->second;
        }
        const std::string wanted = foldedName(RsString(picture.recorded.c_str()));
        if (byFile != byStem.end() && foldedName(textures[byFile->second]->name) == wanted)
            return byFile->second;
        for (unsigned i = 0; i < textures.size(); ++i)
            if (foldedName(textures[i]->name) == wanted && !paired[i])
                return i;
        if (unmatched)
            return none();
        throw message("the picture %s is of texture %s, which %s doesn't hold (or holds fewer times): nothing was "
                      "written",
                      picture.path.c_str(), picture.recorded.c_str(), gamePath.c_str());
    };

    std::map<unsigned, const Picture*> base;
    std::vector<std::pair<const Picture*, unsigned>> levelFiles; // picture, level
    for (const Picture& picture : found) {
        // NAME.levelN.png is level N of NAME, unless NAME.levelN is itself
        // a texture's export name.
        const size_t dot = picture.stem.rfind(".level");
        if (!picture.dds && dot != std::string::npos && dot + 6 < picture.stem.size() &&
            picture.stem.find_first_not_of("0123456789", dot + 6) == std::string::npos &&
            byStem.find(foldedName(RsString(picture.stem.c_str()))) == byStem.end()) {
            const unsigned long level = std::strtoul(picture.stem.c_str() + dot + 6, nullptr, 10);
            if (level >= 1 && level < 32) {
                levelFiles.push_back({&picture, static_cast<unsigned>(level)});
                continue;
            }
        }
        const unsigned index = resolve(picture, picture.stem);
        if (index == noTexture)
            continue;
        if (paired[index])
            throw message("%s and another file both replace the texture %s: nothing was written", picture.path.c_str(),
                          textures[index]->name.c_str());
        paired[index] = true;
        base[index] = &picture;
    }
    std::map<unsigned, std::map<unsigned, RgbaImage>> levels;
    for (const auto& [picture, level] : levelFiles) {
        const std::string stem = picture->stem.substr(0, picture->stem.rfind(".level"));
        unsigned index = 0;
        auto byFile = byStem.find(foldedName(RsString(stem.c_str())));
        if (byFile != byStem.end() && (picture->recorded.empty() ||
                                       foldedName(textures[byFile->second]->name) ==
                                           foldedName(RsString(picture->recorded.c_str()))))
            index = byFile->second;
        else
            index = resolve(*picture, stem);
        if (index == noTexture)
            continue;
        auto owner = base.find(index);
        if ((owner == base.end() || owner->second->dds) && unmatched) {
            unmatched->push_back(picture->path);
            continue;
        }
        if (owner == base.end() || owner->second->dds)
            throw message("%s replaces a level of the texture %s, whose PNG picture is not given with it: nothing was "
                          "written",
                          picture->path.c_str(), textures[index]->name.c_str());
        if (!levels[index].emplace(level, picture->png.image).second)
            throw message("%s gives level %u of the texture %s a second time: nothing was written",
                          picture->path.c_str(), level, textures[index]->name.c_str());
    }
    if (options.add) {
        // In the order given: a picture by its path, a TXD texture as
        // "NAME in PATH", the k-th of one text the k-th such texture.
        std::vector<const RwTextureNativeSection*> taken;
        std::vector<std::pair<size_t, const RwTextureNativeSection*>> byFile; // in the order the files came
        auto fileIndexOf = [&](const RsString& path) {
            for (size_t i = 0; i < files.size(); ++i)
                if (std::strcmp(files[i].path.c_str(), path.c_str()) == 0)
                    return i;
            return files.size();
        };
        for (const RsString& entry : leftOut) {
            const Picture* picture = nullptr;
            for (const Picture& candidate : found)
                if (std::strcmp(candidate.path.c_str(), entry.c_str()) == 0)
                    picture = &candidate;
            const RwTextureNativeSection* native = nullptr;
            size_t fileIndex = files.size();
            for (const TxdInput& input : txdFiles)
                for (const RwTextureNativeSection& candidate : *input.dictionary)
                    if (!native && std::find(taken.begin(), taken.end(), &candidate) == taken.end() &&
                        std::strcmp(RsString("%s in %s", 256, candidate.name.c_str(), input.name.c_str()).c_str(),
                                    entry.c_str()) == 0) {
                        native = &candidate;
                        fileIndex = fileIndexOf(input.name);
                    }
            if (native) {
                taken.push_back(native);
            } else if (picture) {
                fileIndex = fileIndexOf(picture->path);
                pictures.push_back(picture->dds ? newTextureFromDds(picture->ddsImage, picture->stem, picture->path)
                                                : newTextureFromPng(picture->png, picture->stem, picture->path,
                                                                    options));
                native = pictures.back().get();
            } else {
                throw message("%s is a level picture of a texture %s doesn't hold: --add takes whole pictures",
                              entry.c_str(), gamePath.c_str());
            }
            for (const auto& other : byFile)
                if (foldedName(other.second->name) == foldedName(native->name))
                    throw message("two textures named %s would be added to %s: nothing was written",
                                  native->name.c_str(), gamePath.c_str());
            byFile.push_back({fileIndex, native});
        }
        std::stable_sort(byFile.begin(), byFile.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : byFile)
            added.push_back(entry.second);
    }
    for (size_t i = 0; i < removed.size(); ++i)
        if (removed[i] && (replacements[i] || base.count(static_cast<unsigned>(i))))
            throw message("the texture %s is both replaced and removed: nothing was written",
                          target->textures[i]->name.c_str());
    // The Wii's limits fail here, naming the picture, before anything is
    // encoded or told done.
    if (target->kind == Target::manhunt2Wii) {
        for (size_t i = 0; i < fromTxd; ++i)
            if (written[i].changed) {
                const RwTextureNativeSection& texture = *replacements[written[i].index];
                requireWiiSize(texture.name.c_str(), texture.width, texture.height);
            }
        for (const auto& [index, picture] : base) {
            try {
                requireWiiSize(textures[index]->name.c_str(),
                               picture->dds ? picture->ddsImage.width : picture->png.image.width,
                               picture->dds ? picture->ddsImage.height : picture->png.image.height);
            } catch (const RsString& failure) {
                throw message("%s: %s", picture->path.c_str(), failure.c_str());
            }
        }
    }
    if (options.texturesFound)
        options.texturesFound(static_cast<unsigned>(written.size() + base.size()));
    for (size_t i = 0; i < fromTxd; ++i)
        if (written[i].changed)
            target->noteForm(written[i], *replacements[written[i].index]);
    for (size_t i = 0; i < fromTxd; ++i) {
        if (options.textureMade)
            options.textureMade();
        if (options.textureDone)
            options.textureDone(written[i]);
    }
    // Each texture's replacement is made on its own (levels filtered,
    // encoded), on the pool's threads. They are listed, and told to
    // textureDone, in texture order as soon as all before them are made;
    // a failure is the first texture's in that order.
    const std::vector<std::pair<unsigned, const Picture*>> byTexture(base.begin(), base.end());
    std::vector<std::unique_ptr<RwTextureNativeSection>> made(byTexture.size());
    std::vector<bool> madeYet(byTexture.size(), false);
    size_t listed = 0;
    std::mutex listing;
    const std::map<unsigned, RgbaImage> noLevels;
    // --format on the Wii asks for a GX format of its own.
    if (target->kind == Target::manhunt2Wii && options.format)
        for (const auto& [index, picture] : byTexture)
            if (!picture->dds) {
                target->wiiWanted.resize(textures.size(), wiiOriginalForm);
                target->wiiWanted[index] = *options.format == PixelFormat::dxt1 ? gx::cmpr : gx::rgba8;
            }
    // A large picture's own filtering and encoding fill the pool: made all
    // at once, every texture would finish near the end and the first line
    // would come last. When the pictures are large, only so many run at
    // once that together they keep every thread busy (a megapixel a
    // thread), so they finish about in order; small pictures run all at
    // once. The bytes are the same either way.
    uint64_t pixels = 0;
    for (const auto& [index, picture] : byTexture)
        if (!picture->dds) // a DDS file's levels are taken as they are
            pixels += uint64_t(picture->png.image.width) * picture->png.image.height;
    unsigned width = 0;
    if (!byTexture.empty()) {
        const uint64_t average = std::max<uint64_t>(1, pixels / byTexture.size());
        const uint64_t wanted = (uint64_t(WorkThreads::shared().threadCount()) * (1u << 20) + average - 1) / average;
        if (wanted < byTexture.size())
            width = static_cast<unsigned>(std::max<uint64_t>(2, wanted));
    }
    forEachOnThreads(byTexture.size(), width, [&](size_t n) {
        const auto& [index, picture] = byTexture[n];
        const std::string path = picture->path.c_str();
        if (picture->dds) {
            made[n] = fromDds(picture->ddsImage, *textures[index], path);
        } else {
            const auto given = levels.find(index);
            // The PS2 and PSP writer keeps at most the stored levels.
            const unsigned kept = target->kind == Target::manhunt2Ps2Psp
                                      ? std::max(1u, unsigned(textures[index]->mipSizes.count))
                                      : 0;
            made[n] = fromPicture(picture->png.image, given == levels.end() ? noLevels : given->second,
                                  *textures[index], options, path, kept);
        }
        if (made[n]) {
            try {
                target->requireFormat(*made[n]);
                // A size the console can't store fails here, where the
                // picture can be named.
                if (target->kind == Target::manhunt2Ps2Psp)
                    requirePs2PspSize(target->plain->bytes() + target->tcdt.recordOffsets.data[index], *made[n],
                                      target->tcdt.platform == Mh2Platform::ps2);
            } catch (const RsString& failure) {
                throw message("%s: %s", path.c_str(), failure.c_str());
            }
        }
        std::lock_guard<std::mutex> hold(listing);
        madeYet[n] = true;
        if (options.textureMade)
            options.textureMade();
        for (; listed < byTexture.size() && madeYet[listed]; ++listed) {
            written.push_back({textures[byTexture[listed].first]->name, made[listed] != nullptr,
                               byTexture[listed].first});
            if (made[listed])
                target->noteForm(written.back(), *made[listed]);
            // A picture with alpha for a Bully DXT1 texture went into DXT5
            // (fromPicture): the only way its format changes without --format.
            if (made[listed] && target->kind == Target::bully && !options.format && !byTexture[listed].second->dds &&
                textures[byTexture[listed].first]->dxtVersion == 1 && made[listed]->dxtVersion == 5)
                written.back().newForm = "DXT5: a Bully DXT1 texture declares no alpha";
            if (options.textureDone)
                options.textureDone(written.back());
        }
    });
    for (size_t n = 0; n < byTexture.size(); ++n)
        if (made[n]) {
            replacements[byTexture[n].first] = made[n].get();
            pictures.push_back(std::move(made[n]));
        }
    return replacements;
}

void GameFileImport::markRemoved(const ImportOptions& options)
{
    if (!options.add && options.remove.empty())
        return;
    if (target->kind != Target::txd)
        throw message("%s is a game file, whose records are fixed: --add and --remove edit TXD files only",
                      gamePath.c_str());
    removed.assign(target->textures.size(), false);
    for (const RsString& name : options.remove) {
        bool any = false;
        for (size_t i = 0; i < target->textures.size(); ++i)
            if (foldedName(target->textures[i]->name) == foldedName(name))
                removed[i] = any = true;
        if (!any)
            throw message("%s holds no texture %s to remove: nothing was written", gamePath.c_str(), name.c_str());
    }
}

void GameFileImport::finish(const std::vector<const RwTextureNativeSection*>& replacements)
{
    replaced = replacements;
    for (size_t i = 0; i < removed.size(); ++i)
        if (removed[i]) {
            WrittenTexture entry;
            entry.name = target->textures[i]->name;
            entry.index = static_cast<unsigned>(i);
            entry.kind = WrittenTexture::removed;
            written.push_back(entry);
        }
    for (const RwTextureNativeSection* native : added) {
        WrittenTexture entry;
        entry.name = native->name;
        entry.index = static_cast<unsigned>(target->textures.size() + (&native - added.data()));
        entry.kind = WrittenTexture::added;
        written.push_back(entry);
    }
    const bool edited = !added.empty() || std::find(removed.begin(), removed.end(), true) != removed.end();
    // A Stories file whose flag words came mirrored is written in the games'
    // order even when no texture changes: the writer says whether it changed.
    if (target->kind == Target::stories) {
        unchanged = !rewriteTex(result, original, target->tex, replacements);
        return;
    }
    unchanged = !edited && std::none_of(replacements.begin(), replacements.end(), [](auto* r) { return r != nullptr; });
    if (unchanged)
        return;
    switch (target->kind) {
    case Target::manhunt2Pc:
        rewriteTcdt(result, *target->plain, target->tcdt, replacements);
        break;
    case Target::manhunt2Wii:
        rewriteTdct(result, *target->plain, target->tcdt, replacements, target->wiiWanted);
        break;
    case Target::manhunt2Ps2Psp:
        rewritePs2Psp(result, *target->plain, target->tcdt, replacements, target->tcdt.platform == Mh2Platform::ps2);
        break;
    case Target::bully:
        rewriteNft(result, original, target->nft, replacements);
        break;
    case Target::txd:
        rewriteTxd(result, original, target->dictionary, replacements, {formatChosen, paletteDepth},
                   TxdEdit{removed, added});
        break;
    case Target::stories:
        break;
    }
}

std::optional<PixelFormat> encodedFormatByName(const char* name)
{
    // pal8 and pal4 are 32-bit pixels that a TXD target palettises.
    const PixelFormat formats[] = {PixelFormat::dxt1,   PixelFormat::dxt3,     PixelFormat::dxt5,
                                   PixelFormat::a8r8g8b8, PixelFormat::r5g6b5, PixelFormat::a1r5g5b5,
                                   PixelFormat::a4r4g4b4, PixelFormat::a8r8g8b8, PixelFormat::a8r8g8b8,
                                   PixelFormat::l8};
    static_assert(sizeof formats / sizeof formats[0] == sizeof encodedFormatNames / sizeof encodedFormatNames[0],
                  "a format for every name");
    for (unsigned i = 0; i < sizeof formats / sizeof formats[0]; ++i)
        if (std::strcmp(name, encodedFormatNames[i]) == 0)
            return formats[i];
    return std::nullopt;
}

unsigned paletteDepthByName(const char* name)
{
    return std::strcmp(name, "pal8") == 0 ? 8 : std::strcmp(name, "pal4") == 0 ? 4 : 0;
}

std::unique_ptr<RwTextureNativeSection> loadReplacement(const RsString& path, const RasterTexture& original,
                                                        const ImportOptions& options)
{
    BufferStream bytes;
    readWholeFile(path, bytes);
    std::unique_ptr<RwTextureNativeSection> made;
    switch (kindOf(bytes, path)) {
    case FileKind::png:
        made = fromPicture(decodePng(bytes.bytes(), bytes.count, path.c_str()).image, {}, original, options,
                           path.c_str());
        break;
    case FileKind::dds:
        made = fromDds(decodeDds(bytes.bytes(), bytes.count, path.c_str()), original, path.c_str());
        break;
    case FileKind::txd: {
        RwTextureDictionarySection dictionary;
        try {
            bytes.moveTo(0);
            readTxd(bytes, dictionary);
            unpackForImport(dictionary);
        } catch (const RsString& failure) {
            throw RsString("%s: %s", 256, path.c_str(), failure.c_str());
        }
        const RwTextureNativeSection* chosen = nullptr;
        for (const RwTextureNativeSection& native : dictionary)
            if (foldedName(native.name) == foldedName(original.name)) {
                chosen = &native;
                break;
            }
        if (!chosen && dictionary.count == 1)
            chosen = &dictionary.data[0];
        if (!chosen)
            throw message("%s holds no texture %s, and more than one other: nothing was replaced", path.c_str(),
                          original.name.c_str());
        try {
            requireTxdFormat(*chosen);
            requireWholeLevels(*chosen);
        } catch (const RsString& failure) {
            throw RsString("%s: %s", 256, path.c_str(), failure.c_str());
        }
        made = std::make_unique<RwTextureNativeSection>(*chosen);
        // The levels as their own elements: the dictionary goes away.
        std::vector<std::vector<uint8_t>> levels;
        chosen->levels.forEachLevel([&](const uint8_t* b, unsigned size) { levels.emplace_back(b, b + size); });
        made = nativeOf(original, *pixelFormatOf(*chosen), chosen->width, chosen->height, levels,
                        chosen->hasAlpha != 0);
        made->filterFlags = chosen->filterFlags;
        break;
    }
    }
    return made ? std::move(made) : storedCopy(original);
}
GameFileImport::~GameFileImport() = default;

void GameFileImport::write(const RsString& path) const
{
    RsFileOutStream out(path);
    write(out);
    out.commit();
}

void GameFileImport::write(RsOutStream& out) const
{
    // Nothing changed: the file as it was, compressed stream included.
    if (unchanged)
        out.writeBlock(original.bytes(), original.count);
    else if (compressed)
        writeMh2File(out, result, true, wii);
    else
        out.writeBlock(result.bytes(), result.count);
}

bool GameFileImport::keepBackup() const
{
    const RsString backup("%s.bak", 64, gamePath.c_str());
    // Created exclusively: an existing backup (or a link of that name, even
    // one leading nowhere) is the file as the game shipped it and is never
    // replaced, not even by one that appears while this import runs.
    platform::Creation creation;
    FILE* file = platform::createNewFile(backup.c_str(), creation);
    if (creation == platform::Creation::exists)
        return false;
    if (!file)
        throw RsString("failed to open file %s for %s %s", 128, backup.c_str(), "binary", "writing");
    bool written = original.count == 0 || std::fwrite(original.bytes(), 1, original.count, file) == original.count;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        // A partial backup would pass for the original next time.
        platform::removeFile(backup.c_str());
        throw RsString("failed to write file %s", 128, backup.c_str());
    }
    return true;
}

TexturePack::TexturePack(const std::vector<RsString>& txdPaths) : TexturePack(readTxdFiles(txdPaths)) {}

TexturePack::TexturePack(const std::vector<TxdInput>& inputs)
{
    TxdFiles txd = texturesOf(inputs, requireMh2PcFormat);
    std::vector<const RwTextureNativeSection*> textures;
    for (const TxdFiles::Texture& texture : txd.textures) {
        written.push_back({texture.native->name, true, static_cast<unsigned>(textures.size())});
        textures.push_back(texture.native);
    }
    packTcdt(dictionary, textures);
}

TexturePack::~TexturePack() = default;

void TexturePack::write(const RsString& path, bool compress) const
{
    RsFileOutStream out(path);
    write(out, compress);
    out.commit();
}

void TexturePack::write(RsOutStream& out, bool compress) const { writeMh2File(out, dictionary, compress); }

