// The texture view's reading and writing: the conversion's readTextures, the
// one decoder, the PNG writer, and the export and import of formats/ beside
// them.
#include "app/TextureViewSource.h"

#include <algorithm>
#include <cctype>

#include "core/FileStream.h"
#include "core/RsString.h"
#include "formats/Import.h"
#include "formats/PictureFolder.h"
#include "platform/Paths.h"
#include "rw/TextureNative.h"
#include "texture/PixelFormat.h"
#include "texture/PngImage.h"

namespace {

// What follows the last separator the system knows.
std::string fileNameOf(const std::string& path) { return platform::utf8Path(platform::nativePath(path).filename()); }

// Serves both the file's textures and replacements. The caller passes the level count because the
// two types keep it in different places; a layout pixelFormatOf has no answer for is captioned
// "unknown".
ViewedTexture viewedOf(const RsTexture& texture, unsigned levelCount)
{
    const std::optional<PixelFormat> format = pixelFormatOf(texture);
    return {texture.name.c_str(), format ? pixelFormatName(*format) : "unknown", texture.width, texture.height,
            levelCount};
}

TextureSet readSet(const std::string& path, InputFormat format, bool diffuseOnly)
{
    RsString baseName;
    RsFileInStream file(baseName, inputPathOf(path.c_str()));
    ReadOptions options;
    options.diffuseOnly = diffuseOnly;
    return readTextures(file, baseName, format, options);
}

// Two numberings meet here: the view counts only the textures shown (`set`, `list`, `fileIndex`),
// the import counts all the file holds. Indexes passed in are of the first kind, and `fileIndex`
// turns them into the second. No member changes once the constructor is done, which lets
// background threads share the object.
class ReadContents : public TextureFileContents {
public:
    ReadContents(const std::string& path, InputFormat format, bool diffuseOnly)
        : path(path), set(readSet(path, format, diffuseOnly))
    {
        for (const RasterTexture* texture : set)
            list.push_back(viewedOf(*texture, texture->mipSizes.count));
        // The import counts every texture of the file, the ones "difuse
        // only" leaves out too. Those are told apart by name, so the shown
        // textures are the file's in order with the others left out.
        fileTextureCount = set.count();
        for (unsigned i = 0; i < set.count(); ++i)
            fileIndex.push_back(i);
        // Only here can the two numberings differ, so other files are spared the second read.
        if (diffuseOnly && formatInfo(format).diffuseFilter) {
            const TextureSet all = readSet(path, format, false);
            fileTextureCount = all.count();
            // Both lists are in file order, so one forward walk pairs them. With A, B, C, D in the
            // file and A, C shown, `fileIndex` becomes 0, 2. Stepping past each match keeps two
            // shown textures of the same name from sharing one index.
            unsigned next = 0;
            for (unsigned i = 0; i < set.count(); ++i) {
                while (next < all.count() && all[next].name != set[i].name)
                    ++next;
                if (next == all.count())
                    throw RsString("%s changed while it was read", 160, path.c_str());
                fileIndex[i] = next++;
            }
        }
    }

    const std::vector<ViewedTexture>& textures() const override { return list; }

    RgbaImage decodeLevel(unsigned index, unsigned level) const override
    {
        const RasterTexture& texture = at(index);
        if (level >= texture.mipSizes.count)
            throw RsString("texture %s has no level %u", 64, texture.name.c_str(), level);
        // The levels lie back to back from where level 0 begins.
        uint64_t start = texture.dataOffset();
        // With levels of 32768, 8192 and 2048 bytes, level 2 begins 40960 bytes after level 0.
        for (unsigned i = 0; i < level; ++i)
            start += texture.mipSizes.data[i];
        const unsigned size = texture.mipSizes.data[level];
        // `start` has 64 bits, so the sum can't wrap around and pass the test.
        if (start + size > texture.raster.count)
            throw RsString("texture %s: level %u lies outside its pixel data", 64, texture.name.c_str(), level);
        // The leading :: is needed: the member of the same name would otherwise hide the free
        // function.
        return ::decodeLevel(texture, level, texture.raster.bytes() + start, size);
    }

    std::shared_ptr<const ReplacementTexture> loadReplacement(unsigned index,
                                                              const std::string& picture) const override
    {
        std::unique_ptr<RwTextureNativeSection> native = ::loadReplacement(picture.c_str(), at(index));
        // Compared before the next line moves `native` away.
        const bool same = sameAsGame(*native, at(index));
        return std::make_shared<const ReplacementTexture>(std::move(native), same);
    }

    FolderReplacements loadFolder(const std::string& folder) const override
    {
        const PictureFolder found = scanPictureFolder(folder);
        if (!found.failure.empty())
            throw RsString("%s", 512, found.failure.c_str());
        if (found.files.empty())
            throw RsString("the folder %s holds no TXD, PNG or DDS file", 512, folder.c_str());
        std::vector<RsString> paths;
        for (const std::string& file : found.files)
            paths.push_back(file.c_str());
        std::vector<RsString> unmatched;
        ImportOptions options;
        options.unmatched = &unmatched;
        // Shared because the replacements are sections the import owns: each ReplacementTexture
        // made below keeps the import alive for as long as it needs its section.
        auto import = std::make_shared<const GameFileImport>(path.c_str(), paths, options);
        const std::vector<const RwTextureNativeSection*>& replaced = import->replacements();
        FolderReplacements result;
        result.byIndex.assign(list.size(), nullptr);
        // Counted as the file counts, unlike `result.byIndex`, so that replacements of textures
        // not shown can be told apart at the end.
        std::vector<bool> shown(replaced.size(), false);
        for (size_t i = 0; i < list.size(); ++i) {
            const unsigned at = fileIndex[i];
            if (at >= replaced.size())
                continue;
            shown[at] = true;
            // A null entry means the import has nothing new for this texture, and its place in
            // `byIndex` stays empty.
            if (replaced[at])
                result.byIndex[i] = std::make_shared<const ReplacementTexture>(import, *replaced[at]);
        }
        // Pictures by their file name; TXD textures come as "NAME in PATH".
        for (const RsString& name : unmatched) {
            // Text equal to a scanned path is a picture and is cut to its file name, so
            // "pics/door.png" is reported as "door.png"; other text goes out as it came.
            const std::string text = name.c_str();
            const bool file = std::find(found.files.begin(), found.files.end(), text) != found.files.end();
            result.unmatched.push_back(file ? fileNameOf(text) : text);
        }
        // A texture "difuse only" leaves out can't be changed in this view.
        for (size_t at = 0; at < replaced.size(); ++at)
            if (replaced[at] && !shown[at])
                result.unmatched.push_back(replaced[at]->name.c_str());
        return result;
    }

    std::string exportName(unsigned index, PictureFormat format) const override
    {
        // Called for its check alone: a bad index throws the usual RsString before names are made
        // for the whole set.
        at(index);
        return exportNames(set, format).at(index).c_str();
    }

    std::string levelExportName(unsigned index, unsigned level) const override
    {
        return levelPicturePath(exportName(index, PictureFormat::png).c_str(), level).c_str();
    }

    void exportTexture(unsigned index, const std::string& target, PictureFormat format) const override
    {
        at(index);
        ::exportTexture(set, index, target.c_str(), format);
    }

    void exportLevel(unsigned index, unsigned level, const std::string& target) const override
    {
        // The level is decoded before writePng is entered, so a level that can't be decoded leaves
        // `target` untouched.
        writePng(target, decodeLevel(index, level), at(index).name.c_str());
    }

    size_t exportAll(const std::string& folder, PictureFormat format) const override
    {
        return exportTextures(set, folder.c_str(), format).size();
    }

    void save(const Replacements& changes, const std::string& target) const override
    {
        // The import wants one entry for each texture of the file, null for those to keep. If
        // shown texture 1 is the file's 2 of 4, its change lands in entry 2 and the other three
        // stay null. The pointers are borrowed from `changes`, which outlives the import.
        std::vector<const RwTextureNativeSection*> byIndex(fileTextureCount, nullptr);
        for (size_t i = 0; i < changes.size() && i < fileIndex.size(); ++i)
            if (changes[i])
                byIndex[fileIndex[i]] = &changes[i]->native();
        const GameFileImport import(path.c_str(), byIndex, ImportOptions());
        // A separate target needs no backup. Writing in place does, and the backup has to come
        // first, while the file still holds the original.
        if (!target.empty()) {
            import.write(target.c_str());
            return;
        }
        import.keepBackup();
        import.writeInPlace();
    }

private:
    // Every index from outside passes through here before it reaches `set`, so a wrong one ends in
    // an RsString, not a read out of bounds.
    const RasterTexture& at(unsigned index) const
    {
        if (index >= set.count())
            throw RsString("the file has no texture %u", 64, index);
        return set[index];
    }

    std::string path;
    TextureSet set;
    std::vector<ViewedTexture> list;
    std::vector<unsigned> fileIndex; // of each shown texture, among all of the file's
    // Exceeds set.count() when "difuse only" left textures out; it sizes the table save() hands to
    // the import.
    unsigned fileTextureCount = 0;
};

} // namespace

// `stored` points at `native` but shares ownership of `owner`: releasing it lets go of the owner
// and never deletes the section by itself. Marked as a change because loadFolder makes none for
// textures without one.
ReplacementTexture::ReplacementTexture(std::shared_ptr<const void> owner, const RwTextureNativeSection& native)
    : stored(std::move(owner), &native), unchanged(false)
{
    viewed = viewedOf(*stored, stored->levels.levelCount());
}

ReplacementTexture::ReplacementTexture(std::unique_ptr<RwTextureNativeSection> native, bool sameAsFile)
    : stored(std::move(native)), unchanged(sameAsFile)
{
    // Read through `stored`, as the parameter `native` is empty after the move.
    viewed = viewedOf(*stored, stored->levels.levelCount());
}

ReplacementTexture::~ReplacementTexture() = default;

RgbaImage ReplacementTexture::decodeLevel(unsigned level) const
{
    if (level >= stored->levels.levelCount())
        throw RsString("texture %s has no level %u", 64, stored->name.c_str(), level);
    const uint8_t* data = nullptr;
    unsigned size = 0;
    unsigned at = 0;
    // Levels can only be visited in order, so `at` counts the visits: for level 2 the third one
    // sets `data` and `size`. The check above ensures that the wanted level is reached.
    stored->levels.forEachLevel([&](const uint8_t* bytes, unsigned count) {
        if (at++ == level) {
            data = bytes;
            size = count;
        }
    });
    return ::decodeLevel(*stored, level, data, size);
}

namespace {

RsString notPossible(const char* what) { return RsString("this view can't %s", 96, what); }

} // namespace

// These defaults let a source that only shows textures implement just textures() and
// decodeLevel(). Actions throw, while the two name functions return an empty string.
std::shared_ptr<const ReplacementTexture> TextureFileContents::loadReplacement(unsigned, const std::string&) const
{
    throw notPossible("replace textures");
}

FolderReplacements TextureFileContents::loadFolder(const std::string&) const { throw notPossible("replace textures"); }

std::string TextureFileContents::exportName(unsigned, PictureFormat) const { return std::string(); }

std::string TextureFileContents::levelExportName(unsigned, unsigned) const { return std::string(); }

void TextureFileContents::exportTexture(unsigned, const std::string&, PictureFormat) const
{
    throw notPossible("export textures");
}

void TextureFileContents::exportLevel(unsigned, unsigned, const std::string&) const
{
    throw notPossible("export textures");
}

size_t TextureFileContents::exportAll(const std::string&, PictureFormat) const
{
    throw notPossible("export textures");
}

void TextureFileContents::save(const Replacements&, const std::string&) const { throw notPossible("save the file"); }

// All reading happens in the constructor, so a caller gets either complete contents or an
// exception.
std::unique_ptr<TextureFileContents> readTextureFile(const std::string& path, InputFormat format, bool diffuseOnly)
{
    return std::make_unique<ReadContents>(path, format, diffuseOnly);
}

// The order must match the first two entries of exportWildcard(), so that a filter's position in
// the dialog picks the format.
const PictureFormat exportFormats[2] = {PictureFormat::png, PictureFormat::dds};

const char* pictureFormatLabel(PictureFormat format)
{
    return format == PictureFormat::dds ? "DDS textures (every level, in the texture's own format)"
                                        : "PNG pictures (the first level, 8-bit RGBA)";
}

const char* exportWildcard() { return "PNG pictures (*.png)|*.png|DDS textures (*.dds)|*.dds"; }

// The added filter has position 2, past the end of `exportFormats`, so it can't be looked up
// there.
std::string exportWildcardWithLevel(unsigned level)
{
    return std::string(exportWildcard()) + "|PNG picture of level " + std::to_string(level) + " alone (*.png)|*.png";
}

const char* replacementWildcard()
{
    // Both cases are listed because a dialog may match patterns by case and would then hide
    // WALL.PNG.
    return "Pictures and TXD files (*.png;*.dds;*.txd)|*.png;*.PNG;*.dds;*.DDS;*.txd;*.TXD|All files (*)|*";
}

PictureFormat pictureFormatOfName(const std::string& path, PictureFormat fallback)
{
    // Stopping at a slash as well keeps a folder's dot from counting: "out.d/wall" gives the
    // fallback, "out.d/wall.PNG" gives ".png" once lowered.
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return fallback;
    std::string extension = path.substr(dot);
    // The cast to unsigned char matters for names beyond ASCII: tolower is undefined for negative
    // values other than EOF.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (PictureFormat format : exportFormats)
        if (extension == pictureExtension(format))
            return format;
    return fallback;
}
