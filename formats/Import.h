// The way back from TXD files to the games: edited TXD textures written into
// an existing Manhunt 2 ".tex" (PC, PS2, PSP, Wii) or Bully ".nft" file
// (import), or packed into a new Manhunt 2 PC dictionary (pack). Everything
// is read, checked and laid out in memory first; only then is a file
// written, through a temporary file renamed over the target, so a failure
// never touches the game file.
#pragma once

#include <memory>
#include <vector>

#include "core/BufferStream.h"
#include "core/RsString.h"
#include "formats/Formats.h"

class RwTextureDictionarySection;

// A texture an import replaced or a pack took, in the order they come.
struct WrittenTexture {
    RsString name;
    // False when the TXD texture is the game's own, bit for bit: its record
    // or block stays as it was.
    bool changed = true;
};

// A TXD file read for an import or a pack, with the name messages give it.
struct TxdInput {
    RsString name;
    std::unique_ptr<RwTextureDictionarySection> dictionary;
};

// Reads the TXD files at `paths`; a reader's failure comes with the path.
std::vector<TxdInput> readTxdFiles(const std::vector<RsString>& paths);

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
    // The same for a game file in memory, called `gameName` in messages.
    GameFileImport(const RsString& gameName, const uint8_t* gameFile, unsigned size, const std::vector<TxdInput>& txd,
                   Mh2Platform platform = Mh2Platform::automatic);
    ~GameFileImport();
    GameFileImport(const GameFileImport&) = delete;
    GameFileImport& operator=(const GameFileImport&) = delete;

    const std::vector<WrittenTexture>& textures() const { return written; }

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
    void prepare(const std::vector<TxdInput>& txd);

    RsString gamePath;
    Mh2Platform platform;
    BufferStream original;
    BufferStream result;
    bool compressed = false;
    bool wii = false; // a Wii file: its envelope is "MH2Z"
    bool unchanged = false;
    std::vector<WrittenTexture> written;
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
