// A new TXD's textures gathered from TXD files and pictures: each becomes a
// texture in output form, held as a TXD texture is (its levels back to back
// in its raster), and the set goes through the conversion's output step.
#include "formats/TxdPack.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/FileStream.h"
#include "formats/Formats.h"
#include "rw/TextureDictionary.h"
#include "texture/DdsImage.h"
#include "texture/Decode.h"
#include "texture/MipChain.h"
#include "texture/PngImage.h"

namespace {

// The base name the stream fills in is dropped. The buffer gets the file's size before the read,
// so `bytes.count` is the length that the signature checks and decoders go by.
void readWholeFile(const RsString& path, BufferStream& bytes)
{
    RsString baseName;
    RsFileInStream file(baseName, path);
    bytes.resize(file.size());
    bytes.readContent(file);
}

// The length is tested first, so a file shorter than the prefix, or an empty one, is simply no
// match and nothing past its end is read.
bool startsWith(const BufferStream& bytes, const void* prefix, unsigned n)
{
    return bytes.count >= n && std::memcmp(bytes.bytes(), prefix, n) == 0;
}

// The file name after the last separator, without its extension.
std::string stemOf(const RsString& path)
{
    // The folder part goes first, so a dot in a folder name isn't taken for the extension:
    // "v1.2/wall" gives "wall", "a/b.tar.png" gives "b.tar". A name whose only dot comes first,
    // such as ".png", stays whole.
    std::string name = path.c_str();
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string foldedName(const char* name)
{
    std::string folded(name);
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast to unsigned char.
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Fills `texture` with `levels` of `format`, level 0 first.
void assignLevels(TxdRasterTexture& texture, const std::string& name, unsigned width, unsigned height,
                  PixelFormat format, bool alpha, const std::vector<std::vector<uint8_t>>& levels)
{
    texture.name = name.c_str();
    texture.width = static_cast<uint16_t>(width);
    texture.height = static_cast<uint16_t>(height);
    setPixelFormat(texture, format);
    texture.hasAlpha = alpha ? 1 : 0;
    // Summed in 64 bits so that the total can't wrap before the check; past it, the narrowing
    // casts below lose nothing. Levels of 64 and 16 bytes give an 80-byte raster, sizes {64, 16},
    // and the second level at offset 64.
    uint64_t total = 0;
    for (const std::vector<uint8_t>& level : levels)
        total += level.size();
    if (total > 0x7FFFFFFFu)
        throw RsString("the texture %s holds too many bytes", 96, name.c_str());
    texture.raster.resize(static_cast<unsigned>(total));
    texture.mipSizes.resize(static_cast<unsigned>(levels.size()));
    unsigned at = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        // An empty vector may return a null pointer, which memcpy must not get even for 0 bytes.
        // The level still gets its entry, of size 0.
        if (!levels[i].empty())
            std::memcpy(texture.raster.bytes() + at, levels[i].data(), levels[i].size());
        texture.mipSizes.data[i] = static_cast<unsigned>(levels[i].size());
        at += static_cast<unsigned>(levels[i].size());
    }
}

bool anyTranslucent(const RgbaImage& image)
{
    // Alpha is the fourth byte of each pixel, so the scan starts at 3 and steps by 4, stopping at
    // the first value below 255. An image without pixels counts as opaque.
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255)
            return true;
    return false;
}

// A picture's pixels as the 32-bit level of a texture: blue, green, red,
// alpha.
std::vector<uint8_t> storedPixels(const RgbaImage& image)
{
    // Red and blue trade places while green and alpha stay: the pixel 10, 20, 30, 255 is stored as
    // 30, 20, 10, 255.
    std::vector<uint8_t> bytes(image.pixels.size());
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = image.pixels[i + 2];
        bytes[i + 1] = image.pixels[i + 1];
        bytes[i + 2] = image.pixels[i];
        bytes[i + 3] = image.pixels[i + 3];
    }
    return bytes;
}

// The textures one file gives, appended to `textures`.
void gather(const RsString& path, std::vector<TxdRasterTexture>& textures)
{
    BufferStream bytes;
    readWholeFile(path, bytes);
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (startsWith(bytes, png, 8)) {
        // Alpha is judged by the pixels, not by the PNG's colour type: a picture with an alpha
        // channel that is 255 throughout becomes X8R8G8B8.
        const PngPicture picture = decodePng(bytes.bytes(), bytes.count, path.c_str());
        const bool alpha = anyTranslucent(picture.image);
        TxdRasterTexture texture;
        assignLevels(texture, picture.textureName.empty() ? stemOf(path) : picture.textureName, picture.image.width,
                     picture.image.height, alpha ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8, alpha,
                     {storedPixels(picture.image)});
        textures.push_back(std::move(texture));
        return;
    }
    if (startsWith(bytes, "DDS ", 4)) {
        const DdsImage dds = decodeDds(bytes.bytes(), bytes.count, path.c_str());
        bool alpha = hasAlphaOf(dds.format);
        // DXT1 covers both opaque textures and those of one-bit alpha, so the format alone doesn't
        // tell. Level 0 is decoded to look for transparent pixels only when the file's own flag is
        // clear.
        if (dds.format == PixelFormat::dxt1)
            alpha = dds.dxt1Alpha || anyTranslucent(decodePixels(dds.format, dds.width, dds.height,
                                                                 dds.levels[0].data(),
                                                                 static_cast<unsigned>(dds.levels[0].size()),
                                                                 path.c_str()));
        TxdRasterTexture texture;
        assignLevels(texture, dds.textureName.empty() ? stemOf(path) : dds.textureName, dds.width, dds.height,
                     dds.format, alpha, dds.levels);
        textures.push_back(std::move(texture));
        return;
    }
    // Whatever has neither signature is read as a TXD, so a file of another kind ends in the
    // reader's error. A TXD appends as many textures as it holds, a picture exactly one.
    RwTextureDictionarySection dictionary;
    try {
        BufferStream in(bytes.count, bytes.bytes());
        readTxd(in, dictionary);
    } catch (const RsString& failure) {
        // The reader gets only a stream, so the path is put before its message here.
        throw RsString("%s: %s", 256, path.c_str(), failure.c_str());
    }
    for (const RwTextureNativeSection& native : dictionary) {
        TxdRasterTexture texture;
        texture.assign(native);
        textures.push_back(std::move(texture));
    }
}

bool isPngName(const char* path)
{
    // The length test keeps `path + n - 4` from pointing before the start of a short name.
    const size_t n = std::strlen(path);
    return n >= 4 && foldedName(path + n - 4) == ".png";
}

// "NAME.levelN" (N from 1) gives NAME and N.
bool splitLevelStem(const std::string& stem, std::string& base, unsigned& level)
{
    // "wall.level2" has its dot at 4 and digits from 10, giving "wall" and 2. An empty base, no
    // digits, anything but digits or more than two of them is refused. "wall.level0" returns false
    // with `base` and `level` already set, so callers must go by the result.
    const size_t dot = stem.rfind(".level");
    if (dot == std::string::npos || dot == 0 || dot + 6 >= stem.size() ||
        stem.find_first_not_of("0123456789", dot + 6) != std::string::npos || stem.size() - dot - 6 > 2)
        return false;
    level = static_cast<unsigned>(std::strtoul(stem.c_str() + dot + 6, nullptr, 10));
    base = stem.substr(0, dot);
    return level >= 1;
}

// The level pictures `levels` (level -> index into `paths`) of the texture
// `texture` that the PNG at `basePath` made: levels 1 to N, each of its
// level's size, follow level 0 as 32-bit pixels.
void addLevelPictures(TxdRasterTexture& texture, const RsString& basePath, const std::vector<RsString>& paths,
                      const std::map<unsigned, size_t>& levels)
{
    // Level 0 is decoded back from the raster because the whole texture is stored anew below,
    // perhaps in another format than `gather` chose from level 0 alone.
    std::vector<RgbaImage> pictures{decodeLevel(texture, 0, texture.raster.bytes(), texture.mipSizes.data[0])};
    unsigned expected = 1;
    // The map runs in ascending order, so comparing with a counter finds any gap: given levels 1
    // and 3, level 3 meets an expected 2 and is refused.
    for (const auto& [level, index] : levels) {
        const RsString& path = paths[index];
        if (level != expected)
            throw RsString("%s is given without level %u of the same texture before it", 256, path.c_str(), expected);
        const unsigned width = levelSide(texture.width, level), height = levelSide(texture.height, level);
        // An 8 x 8 texture has four levels, of sides 8, 4, 2 and 1, so level 4 is the first
        // refused.
        if (level >= fullChainLength(texture.width, texture.height))
            throw RsString("%s is a level past the 1 x 1 one of %s", 256, path.c_str(), basePath.c_str());
        BufferStream bytes;
        readWholeFile(path, bytes);
        PngPicture picture = decodePng(bytes.bytes(), bytes.count, path.c_str());
        // The texture records the sides of level 0 only and later ones follow from them, so a
        // picture of another size could not be described.
        if (picture.image.width != width || picture.image.height != height) {
            const RsString size("%u x %u", 32, picture.image.width, picture.image.height);
            const RsString side("%u x %u", 32, width, height);
            const RsString wanted("level %u of its texture is %s", 64, level, side.c_str());
            throw RsString("%s is %s pixels: %s", 256, path.c_str(), size.c_str(), wanted.c_str());
        }
        pictures.push_back(std::move(picture.image));
        ++expected;
    }
    // A texture has one format for all its levels, so a single translucent pixel in any of them
    // makes the whole chain A8R8G8B8.
    bool alpha = false;
    for (const RgbaImage& picture : pictures)
        alpha = alpha || anyTranslucent(picture);
    std::vector<std::vector<uint8_t>> stored;
    for (const RgbaImage& picture : pictures)
        stored.push_back(storedPixels(picture));
    // The name is passed as a temporary std::string, a copy, so assigning `texture.name` inside
    // the call doesn't disturb it.
    assignLevels(texture, texture.name.c_str(), texture.width, texture.height,
                 alpha ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8, alpha, stored);
}

} // namespace

bool namesTxdFile(const char* path)
{
    const size_t n = std::strlen(path);
    return n >= 4 && foldedName(path + n - 4) == ".txd";
}

bool packTakesTxd(const char* path)
{
    // A failure to tell the format counts as no, so one such file in a folder doesn't stop the
    // whole pack.
    try {
        return detectFileFormat(RsString(path)).kind == FileSignature::txd;
    } catch (const RsString&) {
        return false;
    }
}

TextureSet packTxdTextures(const std::vector<RsString>& paths, const RsString& name, const TxdOutputOptions& options)
{
    // export --levels all writes level N of a texture as NAME.levelN.png
    // beside NAME.png: given with it, such a picture is that level.
    std::map<std::string, size_t> pngByStem; // folded stem -> path index
    // All stems are collected before any level is matched, since a level picture may come before
    // its base in `paths`. Where two PNGs share a stem, emplace keeps the first, which then owns
    // the levels.
    for (size_t i = 0; i < paths.size(); ++i)
        if (isPngName(paths[i].c_str()))
            pngByStem.emplace(foldedName(stemOf(paths[i]).c_str()), i);
    std::map<size_t, std::map<unsigned, size_t>> levelPaths; // base path -> level -> path
    std::vector<bool> isLevel(paths.size(), false);
    for (size_t i = 0; i < paths.size(); ++i) {
        unsigned level = 0;
        std::string base;
        if (!isPngName(paths[i].c_str()) || !splitLevelStem(stemOf(paths[i]), base, level))
            continue;
        // A level picture whose base isn't among the paths is no error: it is packed as a texture
        // of its own.
        auto owner = pngByStem.find(foldedName(base.c_str()));
        if (owner == pngByStem.end() || owner->second == i)
            continue;
        // Happens for the same name in two folders, or for "wall.level2" beside "wall.level02",
        // which both parse as 2.
        if (!levelPaths[owner->second].emplace(level, i).second)
            throw RsString("%s gives level %u of %s a second time", 256, paths[i].c_str(), level,
                           paths[owner->second].c_str());
        isLevel[i] = true;
    }

    std::vector<TxdRasterTexture> gathered;
    std::vector<const char*> from; // the file each texture came from
    for (size_t i = 0; i < paths.size(); ++i) {
        if (isLevel[i])
            continue;
        gather(paths[i], gathered);
        // resize gives this path only to the entries it adds, keeping `from` parallel to
        // `gathered`: a TXD of three textures and then a PNG give a, a, a, b. The pointers borrow
        // from `paths`, which outlives them.
        from.resize(gathered.size(), paths[i].c_str());
        // This must directly follow `gather`: a PNG has just appended its one texture, so back()
        // is the base of these levels.
        auto levels = levelPaths.find(i);
        if (levels != levelPaths.end())
            addLevelPictures(gathered.back(), paths[i], paths, levels->second);
    }
    std::map<std::string, size_t> named;
    for (size_t i = 0; i < gathered.size(); ++i) {
        const RsString& textureName = gathered[i].name;
        if (textureName.length() > txdNameLength)
            throw RsString("%s: the texture name %s is longer than the 31 characters a TXD holds", 256, from[i],
                           textureName.c_str());
        if (textureName.length() == 0)
            throw RsString("%s: a texture without a name can't go into a TXD", 256, from[i]);
        // When the name is taken, emplace returns the entry already there, whose index leads to
        // the first file for the message. "Wall" and "wall" collide.
        auto placed = named.emplace(foldedName(textureName.c_str()), i);
        if (!placed.second)
            throw RsString("two textures are named %s: one from %s, one from %s", 256, textureName.c_str(),
                           from[placed.first->second], from[i]);
    }

    auto dictionary = std::make_unique<RsTextureDictionary<TxdRasterTexture>>();
    dictionary->name = name;
    dictionary->allocate(static_cast<unsigned>(gathered.size()), nullptr);
    for (size_t i = 0; i < gathered.size(); ++i)
        dictionary->data[i] = gathered[i];
    TextureSet set;
    set.adopt(std::move(dictionary));
    set.name = name;
    // Runs last, on the complete set, as the options apply to every texture whatever kind of file
    // it came from.
    prepareForTxd(set, options);
    return set;
}
