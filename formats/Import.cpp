// Import and pack: reading the game file and the TXD files, pairing textures
// by name and handing the result to the writer of the game's format.
#include "formats/Import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "core/FileStream.h"
#include "formats/Formats.h"
#include "formats/bully/NftWriter.h"
#include "formats/manhunt2/Mh2InStream.h"
#include "formats/manhunt2/Ps2PspWriter.h"
#include "formats/manhunt2/TcdtWriter.h"
#include "formats/manhunt2/WiiWriter.h"
#include "formats/stories/TexWriter.h"
#include "platform/File.h"
#include "rw/TextureDictionary.h"
#include "texture/PixelFormat.h"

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

// Whether a TXD texture holds exactly what the game texture converts to.
bool sameAsGame(const RwTextureNativeSection& txd, RasterTexture& game)
{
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

// Pairs every TXD texture with a game texture of its name and returns, per
// game texture, the TXD texture that replaces it (nullptr: none, or one that
// holds the same image).
template <class Dictionary>
std::vector<const RwTextureNativeSection*> pairTextures(const TxdFiles& txd, Dictionary& game, const RsString& gamePath,
                                                        std::vector<WrittenTexture>& written)
{
    std::map<std::string, std::vector<unsigned>> byName;
    for (unsigned i = game.count; i-- > 0;)
        byName[foldedName(game.data[i].name)].push_back(i);
    std::vector<const RwTextureNativeSection*> replacements(game.count, nullptr);
    for (const TxdFiles::Texture& texture : txd.textures) {
        auto found = byName.find(foldedName(texture.native->name));
        if (found == byName.end())
            throw RsString("the texture %s of %s has no namesake in %s: nothing was written", 128,
                           texture.native->name.c_str(), texture.path, gamePath.c_str());
        if (found->second.empty())
            throw RsString("the texture %s comes more often in the TXD files than in %s: nothing was written", 128,
                           texture.native->name.c_str(), gamePath.c_str());
        const unsigned index = found->second.back();
        found->second.pop_back();
        const bool changed = !sameAsGame(*texture.native, game.data[index]);
        if (changed)
            replacements[index] = texture.native;
        written.push_back({texture.native->name, changed});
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

} // namespace

std::unique_ptr<RwTextureDictionarySection> readTxdFile(const RsString& path)
{
    auto dictionary = std::make_unique<RwTextureDictionarySection>();
    try {
        RsString baseName;
        RsFileInStream file(baseName, path);
        readTxd(file, *dictionary);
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

GameFileImport::GameFileImport(const RsString& path, const std::vector<RsString>& txdPaths, Mh2Platform platform)
    : gamePath(path), platform(platform)
{
    readWholeFile(gamePath, original);
    prepare(readTxdFiles(txdPaths));
}

GameFileImport::GameFileImport(const RsString& gameName, const uint8_t* gameFile, unsigned size,
                               const std::vector<TxdInput>& txd, Mh2Platform platform)
    : gamePath(gameName), platform(platform), original(size, gameFile)
{
    prepare(txd);
}

void GameFileImport::prepare(const std::vector<TxdInput>& txdInputs)
{
    const FileSignature signature = detectStreamFormat(original);
    if (signature == FileSignature{FileSignature::game, InputFormat::manhunt2}) {
        original.moveTo(0);
        Mh2InStream envelope(original);
        BufferStream* inflated = envelope.decompressedData();
        compressed = inflated != nullptr;
        BufferStream& plain = inflated ? *inflated : original;
        plain.moveTo(0);
        Tcdt tcdt;
        tcdt.load(plain, platform);
        wii = tcdt.platform == Mh2Platform::wii;
        const bool pc = tcdt.platform == Mh2Platform::pc;
        TxdFiles txd = texturesOf(txdInputs, pc ? requireMh2PcFormat : requireKnownFormat);
        auto replacements = pairTextures(txd, tcdt, gamePath, written);
        unchanged = std::none_of(replacements.begin(), replacements.end(), [](auto* r) { return r != nullptr; });
        if (unchanged)
            ;
        else if (pc)
            rewriteTcdt(result, plain, tcdt, replacements);
        else if (wii)
            rewriteTdct(result, plain, tcdt, replacements);
        else
            rewritePs2Psp(result, plain, tcdt, replacements, tcdt.platform == Mh2Platform::ps2);
    } else if (signature == FileSignature{FileSignature::game, InputFormat::bully}) {
        original.moveTo(0);
        Nft nft;
        nft.load(original, true);
        TxdFiles txd = texturesOf(txdInputs, requireNifFormat);
        auto replacements = pairTextures(txd, nft, gamePath, written);
        unchanged = std::none_of(replacements.begin(), replacements.end(), [](auto* r) { return r != nullptr; });
        if (!unchanged)
            rewriteNft(result, original, nft, replacements);
    } else if (signature == FileSignature{FileSignature::game, InputFormat::stories}) {
        // Any TXD format: the writer decodes it and lays it out as the file does.
        original.moveTo(0);
        Tex tex;
        tex.load(original);
        TxdFiles txd = texturesOf(txdInputs, [](const RsTexture&) {});
        auto replacements = pairTextures(txd, tex, gamePath, written);
        unchanged = !rewriteTex(result, original, tex, replacements);
    } else if (signature.kind == FileSignature::txd) {
        throw RsString("%s is a TXD file: textures are imported into a Manhunt 2 tex, Bully nft or Stories chk file", 128,
                       gamePath.c_str());
    } else {
        throw RsString("%s is not a Manhunt 2 tex, Bully nft or Stories chk file: textures are imported into those only", 128,
                       gamePath.c_str());
    }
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
        textures.push_back(texture.native);
        written.push_back({texture.native->name, true});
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
