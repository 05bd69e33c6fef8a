// Export: the textures of any file Korvel reads as PNG or DDS pictures, under
// names import maps back. PNG files record the texture's name in a tEXt
// chunk, DDS files in their header's reserved words (texture/).
#include "formats/Export.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "core/FileStream.h"
#include "core/Interruption.h"
#include "core/WorkThreads.h"
#include "platform/Paths.h"
#include "texture/DdsImage.h"
#include "texture/Decode.h"
#include "texture/Encode.h"
#include "texture/PngImage.h"

namespace {

std::string folded(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The texture name with what no file system's names may hold replaced by
// '_': control characters, the separators and Windows' reserved characters,
// and a trailing dot or space, which Windows drops.
std::string safeStem(const RsString& textureName)
{
    std::string stem = textureName.c_str();
    for (char& c : stem) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c))
            c = '_';
    }
    if (!stem.empty() && (stem.back() == '.' || stem.back() == ' '))
        stem.back() = '_';
    if (stem.empty() || stem == "." || stem == "..")
        stem = "texture" + stem;
    return stem;
}

// Levels 0..count-1 of a texture as they lie in its raster, each checked.
template <class Visit>
void forEachStoredLevel(const RasterTexture& texture, Visit visit)
{
    uint64_t at = texture.dataOffset();
    for (unsigned level = 0; level < texture.mipSizes.count; ++level) {
        const unsigned size = texture.mipSizes.data[level];
        if (at > texture.raster.count || size > texture.raster.count - at)
            throw RsString("texture %s: its level %u lies outside its pixel data", 96, texture.name.c_str(), level);
        visit(level, texture.raster.bytes() + at, size);
        at += size;
    }
}

std::string withoutExtension(const std::string& path, const char* extension)
{
    const size_t n = std::strlen(extension);
    if (path.size() > n && folded(path.substr(path.size() - n)) == extension)
        return path.substr(0, path.size() - n);
    return path;
}

} // namespace

std::optional<PictureFormat> pictureFormatByName(const char* name)
{
    if (std::strcmp(name, "png") == 0)
        return PictureFormat::png;
    if (std::strcmp(name, "dds") == 0)
        return PictureFormat::dds;
    return std::nullopt;
}

const char* pictureExtension(PictureFormat format) { return format == PictureFormat::png ? ".png" : ".dds"; }

std::vector<RsString> exportNames(const TextureSet& set, PictureFormat format)
{
    std::vector<RsString> textureNames;
    for (const RasterTexture* texture : set)
        textureNames.push_back(texture->name);
    return exportNamesOf(textureNames, format);
}

std::vector<RsString> exportNamesOf(const std::vector<RsString>& textureNames, PictureFormat format)
{
    // Names are compared without case: on Windows and macOS "Road" and
    // "road" are one file.
    std::set<std::string> taken;
    std::vector<RsString> names;
    for (const RsString& textureName : textureNames) {
        const std::string stem = safeStem(textureName);
        std::string name = stem;
        for (unsigned n = 2; !taken.insert(folded(name)).second; ++n)
            name = stem + "-" + std::to_string(n);
        names.push_back(RsString(name.c_str()));
    }
    // A texture named like a level picture of another ("wall.level1" beside
    // "wall") would share a file with it under --levels all: it gets a
    // number, whatever the levels, so that its name is the same both ways.
    for (RsString& name : names) {
        const std::string stem = name.c_str();
        const size_t dot = stem.rfind(".level");
        if (dot == std::string::npos || dot + 6 >= stem.size() ||
            stem.find_first_not_of("0123456789", dot + 6) != std::string::npos ||
            !taken.count(folded(stem.substr(0, dot))))
            continue;
        std::string renamed = stem;
        for (unsigned n = 2; !taken.insert(folded(renamed)).second; ++n)
            renamed = stem + "-" + std::to_string(n);
        name = RsString(renamed.c_str());
    }
    for (RsString& name : names)
        name = RsString((std::string(name.c_str()) + pictureExtension(format)).c_str());
    return names;
}

RsString levelPicturePath(const RsString& path, unsigned level)
{
    const std::string stem = withoutExtension(path.c_str(), ".png");
    return RsString((stem + ".level" + std::to_string(level) + ".png").c_str());
}

namespace {

// A picture file made and not yet written.
struct PictureFile {
    RsString path;
    std::vector<uint8_t> bytes;
};

// The files of texture `index` (PNG: level 0, and with allLevels each
// further level; DDS: one), made in memory.
std::vector<PictureFile> pictureFilesOf(const TextureSet& set, unsigned index, const RsString& path,
                                        PictureFormat format, bool allLevels)
{
    if (index >= set.count())
        throw RsString("there is no texture %u in %s", 96, index, set.name.c_str());
    const RasterTexture& texture = set[index];
    if (texture.mipSizes.count == 0)
        throw RsString("texture %s has no mip levels", 96, texture.name.c_str());
    std::vector<PictureFile> files;
    if (format == PictureFormat::png) {
        forEachStoredLevel(texture, [&](unsigned level, const uint8_t* bytes, unsigned size) {
            if (level != 0 && !allLevels)
                return;
            const RgbaImage image = decodeLevel(texture, level, bytes, size);
            const RsString target = level == 0 ? path : levelPicturePath(path, level);
            std::vector<unsigned char> png = encodePng(image, target.c_str(), texture.name.c_str());
            files.push_back({target, std::move(png)});
        });
        return files;
    }
    const std::optional<PixelFormat> pixelFormat = pixelFormatOf(texture);
    if (!pixelFormat)
        throw RsString("texture %s has a format DDS files don't hold", 96, texture.name.c_str());
    DdsImage dds;
    // The 16-bit and luminance formats of texture natives go out as
    // A8R8G8B8, the uncompressed format Korvel's DDS files hold.
    const bool decoded = isPacked(*pixelFormat);
    dds.format = decoded ? PixelFormat::a8r8g8b8 : *pixelFormat;
    dds.width = texture.width;
    dds.height = texture.height;
    dds.textureName = texture.name.c_str();
    dds.dxt1Alpha = dds.format == PixelFormat::dxt1 && texture.hasAlpha;
    forEachStoredLevel(texture, [&](unsigned level, const uint8_t* bytes, unsigned size) {
        if (decoded) {
            dds.levels.push_back(encodeLevel(decodeLevel(texture, level, bytes, size), dds.format, 1));
            return;
        }
        const uint64_t expected =
            levelBytes(dds.format, levelSide(texture.width, level), levelSide(texture.height, level));
        if (size != expected)
            throw RsString("texture %s has a level %u of a size its format doesn't give", 96, texture.name.c_str(),
                           level);
        dds.levels.emplace_back(bytes, bytes + size);
    });
    files.push_back({path, encodeDds(dds)});
    return files;
}

// Writes each file whole, by way of a temporary file beside it.
void writeFiles(const std::vector<PictureFile>& files)
{
    for (const PictureFile& file : files) {
        RsFileOutStream out(file.path);
        for (size_t at = 0; at < file.bytes.size();) {
            const unsigned piece = static_cast<unsigned>(std::min<size_t>(file.bytes.size() - at, 1u << 30));
            out.write(file.bytes.data() + at, piece);
            at += piece;
        }
        out.commit();
    }
}

} // namespace

void exportTexture(const TextureSet& set, unsigned index, const RsString& path, PictureFormat format,
                   bool allLevels)
{
    writeFiles(pictureFilesOf(set, index, path, format, allLevels));
}

std::vector<RsString> exportTextures(const TextureSet& set, const RsString& folder, PictureFormat format,
                                     bool allLevels, const std::function<bool(unsigned, const RsString&)>& written)
{
    const std::filesystem::path target = platform::nativePath(folder.c_str());
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (!std::filesystem::is_directory(target, error))
        throw RsString("failed to create directory %s", 256, folder.c_str());
    const std::vector<RsString> names = exportNames(set, format);
    const unsigned count = set.count();

    // The pictures are decoded and encoded on the pool's threads, and
    // written, and told to `written`, in texture order, one texture at a
    // time, by whichever thread finishes the one all before it waited for:
    // the files, the calls and a failure are those of a loop in order. A
    // picture made ahead waits in memory; at most `ahead` are made past the
    // last one written.
    std::vector<std::vector<PictureFile>> made(count);
    std::vector<std::exception_ptr> failures(count);
    std::vector<bool> madeYet(count, false);
    std::vector<RsString> paths;
    std::exception_ptr failure;
    std::mutex listing;
    size_t listed = 0;
    bool ended = false;
    std::atomic<size_t> listedSoFar{0};
    std::atomic<bool> stopped{false};
    WorkThreads& pool = WorkThreads::shared();
    const size_t ahead = 2 * size_t(pool.threadCount());
    WorkLimits limits;
    limits.stop = [&] { return stopped.load(); };
    limits.ready = [&](size_t i) { return i < listedSoFar.load() + ahead; };
    pool.run(count, limits, [&](size_t i) {
        const unsigned index = static_cast<unsigned>(i);
        try {
            // A request to stop starts no further picture; those made stay whole.
            stopIfInterrupted();
            const RsString path(platform::utf8Path(target / platform::nativePath(names[i].c_str())).c_str());
            made[i] = pictureFilesOf(set, index, path, format, allLevels);
        } catch (...) {
            failures[i] = std::current_exception();
            stopped = true;
        }
        std::lock_guard<std::mutex> hold(listing);
        madeYet[i] = true;
        const size_t before = listed;
        while (!ended && listed < count && madeYet[listed]) {
            const size_t n = listed;
            if (failures[n]) {
                failure = failures[n];
                ended = true;
                break;
            }
            try {
                writeFiles(made[n]);
            } catch (...) {
                failure = std::current_exception();
                ended = true;
                break;
            }
            const RsString path = made[n].front().path;
            made[n] = std::vector<PictureFile>();
            paths.push_back(path);
            ++listed;
            if (written && !written(static_cast<unsigned>(n), path))
                ended = true;
        }
        if (ended)
            stopped = true;
        if (listed != before) {
            listedSoFar = listed;
            pool.wake();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    return paths;
}

TextureSet readAnyTextures(const RsString& path, const ReadOptions& options)
{
    const FileSignature signature = detectFileFormat(path);
    RsString baseName;
    RsFileInStream file(baseName, path);
    try {
        if (signature.kind == FileSignature::txd)
            return readTxdTextures(file, baseName);
        if (signature.kind == FileSignature::game)
            return readTextures(file, baseName, signature.format, options);
    } catch (const RsString& failure) {
        throw RsString("%s: %s", 256, path.c_str(), failure.c_str());
    }
    throw unknownFormatFailure(path.c_str(), true);
}
