// The way back from TXD files and pictures to the games: edited TXD textures,
// PNG and DDS pictures written into an existing Manhunt 2 ".tex" (PC, PS2,
// PSP, Wii), Bully ".nft", Stories ".chk" or TXD file (import), or TXD
// textures packed into a new Manhunt 2 PC dictionary (pack). Everything is
// read, checked and laid out in memory first; only then is a file written,
// through a temporary file renamed over the target, so a failure never
// touches the game file.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/BufferStream.h"
#include "core/RsString.h"
#include "formats/Formats.h"
#include "texture/PixelFormat.h"

class RasterTexture;
class RwTextureDictionarySection;
class RwTextureNativeSection;

struct ImportOptions {
    // --format: the format pictures are encoded into; the replaced
    // texture's own format when empty. DDS files keep theirs.
    std::optional<PixelFormat> format;
    // Manhunt 2: the platform a dictionary is read as; told from the file
    // when automatic.
    Mh2Platform platform = Mh2Platform::automatic;
    // --format pal8 or pal4 (format is then A8R8G8B8): 8 or 4, the depth a
    // TXD target's native is palettised to; 0 otherwise.
    unsigned paletteDepth = 0;
    // Progress of an import from files, each optional: texturesFound once
    // the files are read and paired, with the number of textures they
    // replace; textureDone for each of those textures once it is made (or
    // found unchanged), in the order textures() lists them. They are called
    // one at a time: texturesFound on the thread that constructs the import,
    // textureDone there or on a thread of the pool that makes the textures.
    // Either may throw to abandon the import. textureMade, also optional,
    // comes for each of those textures as soon as it is made, in whatever
    // order they finish (before its textureDone), one call at a time, from
    // any thread: a progress count that moves while the textures before it
    // are still being made.
    std::function<void(unsigned count)> texturesFound;
    std::function<void(const struct WrittenTexture& texture)> textureDone;
    std::function<void()> textureMade;
    // When set, a picture or TXD texture of an import from files that names
    // no texture of the target is left out and listed here (a picture by its
    // path, a TXD texture as "NAME in PATH") instead of failing the import.
    std::vector<RsString>* unmatched = nullptr;
    // A TXD target only (game files' records are fixed): with `add`, a
    // picture or TXD texture that names no texture of it is appended to it,
    // in the file's own platform and version; the textures named in
    // `remove` (without regard to case) are dropped from it.
    bool add = false;
    std::vector<RsString> remove;
};

// The formats import's --format names: "dxt1", "dxt3", "dxt5", "argb"
// (A8R8G8B8), "565" (R5G6B5), "1555" (A1R5G5B5), "4444" (A4R4G4B4), "pal8"
// and "pal4" (A8R8G8B8 pixels a TXD target stores with a palette of 256 or
// 16 colours), "l8" (luminance); nullopt for any other name. Not every target
// takes each: a format the target can't store fails before anything is read
// but the target, naming the ones it takes.
constexpr const char* encodedFormatNames[] = {"dxt1", "dxt3", "dxt5", "argb", "565",
                                              "1555", "4444", "pal8", "pal4", "l8"};
std::optional<PixelFormat> encodedFormatByName(const char* name);
// 8 for "pal8", 4 for "pal4", 0 for the other names.
unsigned paletteDepthByName(const char* name);

// The replacement the file at `path` (a .png, .dds or .txd) gives for the
// game texture `original`, in the form import writes (name = original's
// name; format and level chain chosen as import would). A TXD gives its
// texture of that name, else its only texture. A picture equal to the
// decode of what `original` stores gives `original`'s own levels. Throws
// RsString naming the file.
std::unique_ptr<RwTextureNativeSection> loadReplacement(const RsString& path, const RasterTexture& original,
                                                        const ImportOptions& options = {});

// Whether the TXD texture `txd` holds exactly what the game texture `game`
// converts to: the same format, size and level bytes.
bool sameAsGame(const RwTextureNativeSection& txd, const RasterTexture& game);

// A texture an import replaced or a pack took, in the order they come.
struct WrittenTexture {
    RsString name;
    // False when the TXD texture is the game's own, bit for bit: its record
    // or block stays as it was.
    bool changed = true;
    // Its place among the target's textures (import) or the packed ones.
    unsigned index = 0;
    // The form a Wii texture is now stored in when it differs from the one
    // it had ("CMPR with an IA8 alpha image"); empty otherwise.
    RsString newForm;
    // What the import does with it: replaces a texture, or (into a TXD)
    // appends or drops one.
    enum Kind { replaced, added, removed };
    Kind kind = replaced;
};

// A TXD file read for an import or a pack, with the name messages give it.
struct TxdInput {
    RsString name;
    std::unique_ptr<RwTextureDictionarySection> dictionary;
};

// Reads the TXD files at `paths`; a reader's failure comes with the path.
std::vector<TxdInput> readTxdFiles(const std::vector<RsString>& paths);

// A file given to an import, read into memory: its path (messages name it,
// and a picture's file name may tell its texture) and its bytes.
struct ReplacementFile {
    RsString path;
    BufferStream bytes;
};

class GameFileImport {
public:
    // Reads the game file and every TXD file, pairs each TXD texture with the
    // game texture of the same name (without regard to case; the k-th of a
    // name in the TXD files with the k-th of that name in the game file) and
    // lays out the new game file. Throws RsString, naming the file at fault,
    // a TXD texture without a namesake or a texture the game can't hold.
    // `platform` other than automatic reads a Manhunt 2 file as that
    // platform's, as conversion does.
    GameFileImport(const RsString& gamePath, const std::vector<RsString>& txdPaths,
                   Mh2Platform platform = Mh2Platform::automatic);
    // Any mix of .txd, .png and .dds files, matched to textures by name
    // (pictures by the texture name they record, else by their export file
    // name). The target may be a game file or a TXD file.
    GameFileImport(const RsString& targetPath, const std::vector<RsString>& replacementPaths,
                   const ImportOptions& options);
    // The same for a game file in memory, called `gameName` in messages.
    GameFileImport(const RsString& gameName, const uint8_t* gameFile, unsigned size,
                   const std::vector<ReplacementFile>& files, const ImportOptions& options);
    // Replacements by texture index, as the window holds them: one entry per
    // texture of the target as readTextures (Bully: every texture) or the TXD
    // reader lists them; nullptr keeps a texture.
    GameFileImport(const RsString& targetPath, const std::vector<const RwTextureNativeSection*>& byIndex,
                   const ImportOptions& options);
    // The same for a game file in memory, called `gameName` in messages.
    GameFileImport(const RsString& gameName, const uint8_t* gameFile, unsigned size, const std::vector<TxdInput>& txd,
                   Mh2Platform platform = Mh2Platform::automatic);
    ~GameFileImport();
    GameFileImport(const GameFileImport&) = delete;
    GameFileImport& operator=(const GameFileImport&) = delete;

    const std::vector<WrittenTexture>& textures() const { return written; }
    // What replaces each texture of the target (in the order of the
    // by-index constructor), nullptr for one kept as it is; they live as long
    // as the import.
    const std::vector<const RwTextureNativeSection*>& replacements() const { return replaced; }

    // Writes the new game file to `path`, which appears only when whole.
    void write(const RsString& path) const;
    // Writes the new game file's bytes to `out`.
    void write(RsOutStream& out) const;
    // Keeps the original game file once as "<game file>.bak": returns false,
    // writing nothing, when that file exists already.
    bool keepBackup() const;
    // Replaces the game file itself.
    void writeInPlace() const { write(gamePath); }

private:
    struct Target;
    // Reads the target's textures from `original`.
    void open();
    // Pairs the TXD textures and pictures at `paths` with the target's.
    std::vector<const RwTextureNativeSection*> pairFiles(const std::vector<ReplacementFile>& files,
                                                         const ImportOptions& options);
    // Lays out the new file with texture i replaced by replacements[i].
    void finish(const std::vector<const RwTextureNativeSection*>& replacements);
    void prepare(const std::vector<TxdInput>& txd);
    // --add and --remove: refuses a target other than a TXD, and marks the
    // textures `options` removes.
    void markRemoved(const ImportOptions& options);

    RsString gamePath;
    Mh2Platform platform = Mh2Platform::automatic;
    bool formatChosen = false; // --format given
    unsigned paletteDepth = 0; // --format pal8 or pal4
    BufferStream original;
    BufferStream result;
    bool compressed = false;
    bool wii = false; // a Wii file: its envelope is "MH2Z"
    bool unchanged = false;
    std::vector<WrittenTexture> written;
    std::vector<const RwTextureNativeSection*> replaced;
    std::unique_ptr<Target> target;
    std::vector<TxdInput> txdFiles;                              // TXD files read for the import
    std::vector<std::unique_ptr<RwTextureNativeSection>> pictures; // textures made from pictures
    std::vector<const RwTextureNativeSection*> added;              // appended to a TXD target, in order
    std::vector<bool> removed;                                     // per texture of a TXD target
};

class TexturePack {
public:
    // Reads the TXD files and lays out a Manhunt 2 PC dictionary of all their
    // textures, in order. Throws RsString.
    explicit TexturePack(const std::vector<RsString>& txdPaths);
    explicit TexturePack(const std::vector<TxdInput>& txd);
    ~TexturePack();
    TexturePack(const TexturePack&) = delete;
    TexturePack& operator=(const TexturePack&) = delete;

    const std::vector<WrittenTexture>& textures() const { return written; }

    // Writes the dictionary to `path`, plain or as a compressed "Z2HM" file.
    void write(const RsString& path, bool compress) const;
    void write(RsOutStream& out, bool compress) const;

private:
    BufferStream dictionary;
    std::vector<WrittenTexture> written;
};

// Reads the TXD file at `path`; its reader's failures come with the path.
std::unique_ptr<RwTextureDictionarySection> readTxdFile(const RsString& path);
