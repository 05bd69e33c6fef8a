// preview: level 0 of every texture of a TXD file, or of a game file about to
// be converted, written as PNG files so the user can look at them.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "formats/Formats.h"
#include "platform/Paths.h"
#include "rw/TextureDictionary.h"
#include "texture/Decode.h"
#include "texture/PngImage.h"

namespace fs = std::filesystem;

namespace {

using LevelSink = std::function<void(const RsTexture&, const uint8_t*, unsigned)>;

// Level 0 of every texture of a game file: the first mip size's bytes of its
// raster, from where its pixel data begin.
void eachLevel0(const TextureSet& textures, const LevelSink& sink)
{
    for (RasterTexture* texture : textures) {
        if (texture->mipSizes.count == 0)
            throw RsString("texture %s has no mip levels", 64, texture->name.c_str());
        uint64_t end = uint64_t(texture->dataOffset()) + texture->mipSizes.data[0];
        if (end > texture->raster.count)
            throw RsString("texture %s: its first level lies outside its pixel data", 64, texture->name.c_str());
        sink(*texture, texture->raster.bytes() + texture->dataOffset(), texture->mipSizes.data[0]);
    }
}

void eachTxdLevel0(const RsString& path, const LevelSink& sink)
{
    RsString baseName;
    RwTextureDictionarySection dictionary;
    {
        RsFileInStream file(baseName, path);
        readTxd(file, dictionary);
    }
    for (RwTextureNativeSection& native : dictionary) {
        if (native.levels.count == 0)
            throw RsString("texture %s has no mip levels", 64, native.name.c_str());
        const TexRasterStream& level = native.levels.data[0];
        sink(native, level.bytes(), level.count);
    }
}

// Reads the file whatever its format and hands every texture's level 0 on;
// what the reader wants the user told goes to `notices`.
void eachLevel0OfFile(const std::string& path, const ReadOptions& read, const LevelSink& sink,
                      std::vector<RsString>& notices)
{
    RsString filePath(path.c_str());
    FileSignature signature = detectFileFormat(filePath);
    if (signature.kind == FileSignature::txd) {
        eachTxdLevel0(filePath, sink);
        return;
    }
    if (signature.kind == FileSignature::game) {
        RsString baseName;
        RsFileInStream file(baseName, filePath);
        TextureSet textures = readTextures(file, baseName, signature.format, read);
        notices = textures.notices;
        eachLevel0(textures, sink);
        return;
    }
    throw unknownFormatFailure(path.c_str(), true);
}

// A file name for a texture: its name with the characters a file name can't
// hold replaced, and a number appended when an earlier texture of this run
// took the name already.
std::string pngNameFor(const RsString& textureName, std::set<std::string>& taken)
{
    std::string stem = textureName.c_str();
    for (char& c : stem) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\')
            c = '_';
    }
    if (stem.empty() || stem == "." || stem == "..")
        stem = "texture" + stem;
    std::string name = stem + ".png";
    for (unsigned n = 2; !taken.insert(name).second; ++n)
        name = stem + "-" + std::to_string(n) + ".png";
    return name;
}

} // namespace

int runPreview(const PreviewOptions& options)
{
    std::error_code error;
    const fs::path outputFolder = platform::nativePath(options.outputDirectory);
    fs::create_directories(outputFolder, error);
    if (!fs::is_directory(outputFolder, error)) {
        std::fprintf(stderr, "korvel-convert: failed to create directory %s\n", options.outputDirectory.c_str());
        return 1;
    }

    std::set<std::string> taken;
    bool anyFailed = false;
    ReadOptions read;
    read.manhunt2Platform = mh2PlatformByCommandName(options.platform.c_str());
    catchInterrupts();
    for (const std::string& path : options.files) {
        if (interrupted()) {
            std::fprintf(stderr, "korvel-convert: interrupted\n");
            return interruptedStatus;
        }
        std::string written;
        std::string failures;
        auto writeOne = [&](const RsTexture& texture, const uint8_t* data, unsigned size) {
            try {
                RgbaImage image = decodeLevel(texture, 0, data, size);
                std::string target =
                    platform::utf8Path(outputFolder / platform::nativePath(pngNameFor(texture.name, taken)));
                writePng(target, image);
                written += "  " + target + "\n";
            } catch (const RsString& failure) {
                // One bad texture does not keep the others from being shown.
                failures += std::string(failure.c_str()) + "\n";
            }
        };
        std::vector<RsString> notices;
        try {
            eachLevel0OfFile(path, read, writeOne, notices);
        } catch (const RsString& failure) {
            failures += std::string(failure.c_str()) + "\n";
        } catch (...) {
            failures += "unexpected error\n";
        }
        for (const RsString& notice : notices)
            std::fprintf(stderr, "korvel-convert: %s: %s\n", path.c_str(), notice.c_str());
        bool failed = !failures.empty();
        anyFailed = anyFailed || failed;
        if (failed || !options.quiet) {
            std::string log = "previewing file: " + path + (failed ? " [failed]\n" : " [done]\n") + written + failures;
            std::fwrite(log.data(), 1, log.size(), stdout);
            std::fflush(stdout);
        }
    }
    return anyFailed ? 1 : 0;
}
