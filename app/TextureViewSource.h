// What the texture view asks of the library: the textures of one input file
// as the conversion reads them, any level of one decoded to RGBA rows, a
// level saved as a PNG file, and the editing loop: pictures in as
// replacements, textures out as pictures, and the file written back through
// the import. The view itself knows no format and decodes nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/Export.h"
#include "formats/Formats.h"
#include "texture/Decode.h"

class RwTextureNativeSection;

// What a thumbnail's caption tells of a texture.
struct ViewedTexture {
    std::string name;
    std::string format; // "DXT1", "DXT3", "DXT5", "A8R8G8B8", "X8R8G8B8"
    unsigned width = 0;
    unsigned height = 0;
    unsigned levelCount = 0;
};

// A texture "Replace…" or a drop loaded: the texture as the file will hold
// it once saved, kept in memory until then. Safe to share between threads.
class ReplacementTexture {
public:
    // `sameAsFile`: the texture holds what the file stores already.
    explicit ReplacementTexture(std::unique_ptr<RwTextureNativeSection> native, bool sameAsFile = false);
    // A texture that `owner` holds and keeps.
    ReplacementTexture(std::shared_ptr<const void> owner, const RwTextureNativeSection& native);
    ~ReplacementTexture();
    ReplacementTexture(const ReplacementTexture&) = delete;
    ReplacementTexture& operator=(const ReplacementTexture&) = delete;

    const ViewedTexture& texture() const { return viewed; }
    // Level `level`; throws RsString.
    RgbaImage decodeLevel(unsigned level) const;
    const RwTextureNativeSection& native() const { return *stored; }
    // Whether it holds exactly what the file stores: no change.
    bool sameAsFile() const { return unchanged; }

private:
    std::shared_ptr<const RwTextureNativeSection> stored;
    ViewedTexture viewed;
    bool unchanged;
};

// The view's unsaved changes: one entry per texture shown, empty for a
// texture kept as the file holds it.
using Replacements = std::vector<std::shared_ptr<const ReplacementTexture>>;

// What the pictures and TXD files of a folder replace, paired as import
// pairs them.
struct FolderReplacements {
    Replacements byIndex;               // one entry per texture shown, empty where none (or no change)
    std::vector<std::string> unmatched; // file names, or "NAME in PATH" for TXD textures, that name no texture shown
};

// The textures of one file, read and kept for decoding, exporting and
// writing back. Everything but textures() and the names runs on the view's
// background threads, two at a time: nothing may change the contents.
class TextureFileContents {
public:
    virtual ~TextureFileContents() = default;
    virtual const std::vector<ViewedTexture>& textures() const = 0;
    // Level `level` of texture `index`; throws RsString.
    virtual RgbaImage decodeLevel(unsigned index, unsigned level) const = 0;

    // The texture the picture or TXD file at `path` gives for texture
    // `index`, encoded as saving would write it; throws RsString naming the
    // file.
    virtual std::shared_ptr<const ReplacementTexture> loadReplacement(unsigned index, const std::string& path) const;
    // What the TXD, PNG and DDS files directly in `folder` replace, paired
    // with the textures as import pairs them; throws RsString.
    virtual FolderReplacements loadFolder(const std::string& folder) const;
    // The file name (no folder) texture `index` is exported under.
    virtual std::string exportName(unsigned index, PictureFormat format) const;
    // The file name (no folder) level `level` alone of texture `index` is
    // exported under as a PNG picture: the one import takes as that level.
    virtual std::string levelExportName(unsigned index, unsigned level) const;
    // Writes texture `index` as the file holds it to `path`; throws RsString.
    virtual void exportTexture(unsigned index, const std::string& path, PictureFormat format) const;
    // Writes level `level` alone of texture `index` to `path` as a PNG
    // picture, replacing it whole or not at all; throws RsString.
    virtual void exportLevel(unsigned index, unsigned level, const std::string& path) const;
    // Writes every texture into `folder`; returns how many were written.
    virtual size_t exportAll(const std::string& folder, PictureFormat format) const;
    // Writes the file with `changes` through the import: to `path`, or with
    // `path` empty over the file itself, keeping the original once as
    // "<file>.bak" first. Nothing is written on a failure.
    virtual void save(const Replacements& changes, const std::string& path) const;
};

// Reads the file at `path` (narrow, as the converters take it) as `format`,
// Bully files with "difuse only" as given; throws RsString. Safe to call on
// any thread.
using TextureFileReader =
    std::function<std::unique_ptr<TextureFileContents>(const std::string& path, InputFormat format, bool diffuseOnly)>;
std::unique_ptr<TextureFileContents> readTextureFile(const std::string& path, InputFormat format, bool diffuseOnly);

// What the view's file dialogs offer: the pictures it exports ("PNG files
// (*.png)|*.png|…", in the order of `exportFormats`), and the files a
// replacement is taken from.
extern const PictureFormat exportFormats[2];
// How the export choice names a picture format.
const char* pictureFormatLabel(PictureFormat format);
const char* exportWildcard();
// The same with a third choice: level `level` alone, as a PNG picture.
std::string exportWildcardWithLevel(unsigned level);
const char* replacementWildcard();
// The picture format an exported file's name asks for by its extension
// (without regard to case), or `fallback`.
PictureFormat pictureFormatOfName(const std::string& path, PictureFormat fallback);
