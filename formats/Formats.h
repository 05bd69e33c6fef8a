// The input formats in one table (the window's choice, names, extensions,
// signatures), telling them apart by their first bytes, and reading any of
// them into a texture set or a TXD file. The window and korvel-convert take
// every format fact from here.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RsStream.h"
#include "core/RsString.h"
#include "formats/TextureSet.h"
#include "formats/TxdOutput.h"

// The input formats, in the order of the window's format choice.
enum class InputFormat { bully = 0, manhunt2 = 1, stories = 2 };
constexpr unsigned inputFormatCount = 3;

struct FormatInfo {
    InputFormat format;
    const char* choiceName;  // in the window's format choice: "Manhunt2 tex"
    const char* displayName; // in messages: "Manhunt 2 tex"
    const char* commandName; // korvel-convert's --format: "tex"
    const char* extension;   // ".tex"
    const char* fileSpec;    // the window's file pattern: "*.tex"
    bool diffuseFilter;      // whether the "difuse only" option applies (Bully)
    // Whether `count` leading bytes of a file open with the format's
    // signature.
    bool (*signature)(const uint8_t* bytes, unsigned count);
    // Another extension the format's files carry, or null: Manhunt 2's
    // console dictionaries are named ".TXD". Folder scans take such files
    // (extension compared without case) when their first bytes are the
    // format's, and leave real TXD files alone.
    const char* otherExtension;
};

// Every input format, in the window's order: the index is the format's.
extern const FormatInfo inputFormats[inputFormatCount];
inline const FormatInfo& formatInfo(InputFormat format) { return inputFormats[static_cast<unsigned>(format)]; }
// The format korvel-convert's --format names ("nft", "tex", "chk"), or null.
const FormatInfo* formatByCommandName(const char* name);

// How many leading bytes detection looks at, at most.
constexpr unsigned formatSignatureSize = 20;

// What a file's first bytes say it is:
//   "Z2HM", "TCDT", "MH2Z" or "TDCT"   Manhunt 2 dictionaries, compressed or
//                                      plain, of any platform
//   'x', 'e', 't', 0                    Stories .chk
//   "Gamebryo File Format"             Bully .nft (a NIF file of any version;
//                                      the reader names a wrong version)
//   a texture dictionary chunk header  a TXD file, already converted
struct FileSignature {
    enum Kind { unknown, game, txd };
    Kind kind = unknown;
    InputFormat format = InputFormat::bully; // the game format, for kind game

    bool operator==(const FileSignature& other) const
    {
        return kind == other.kind && (kind != game || format == other.format);
    }
    bool operator!=(const FileSignature& other) const { return !(*this == other); }
};

// `count` may be smaller than formatSignatureSize for short files.
FileSignature detectFormat(const uint8_t* bytes, unsigned count);
// Reads the first bytes of `in`; `in` is left at its start again, for the
// reader.
FileSignature detectStreamFormat(RsInStream& in);
// Reads the first bytes of the file at `path`; throws RsString when the file
// can't be opened.
FileSignature detectFileFormat(const RsString& path);
// Whether a folder scan for `format` (the window's and korvel-convert's) takes
// the file at `path` by its content: its name ends in the format's other
// extension, in any case, and its first bytes are the format's, so that
// Manhunt 2 console dictionaries named ".TXD" are taken and real TXD files
// are not. A file that can't be read is not taken.
bool scanTakesByContent(InputFormat format, const char* path);
// "Bully nft", "Manhunt 2 tex", "Stories chk", "TXD" or "unknown".
const char* signatureName(const FileSignature& signature);

// The format of a file about to be converted, from its first bytes; a TXD
// file or an unknown one fails with a message naming `path`.
InputFormat inputFormatOf(RsInStream& file, const char* path);
// The failure for a file at `path` whose first bytes name no input format
// (nor a TXD file, where `txdRead` says those are read too).
RsString unknownFormatFailure(const char* path, bool txdRead);

// The path of an input file as the file streams take it: every '\\' becomes
// '/', so that Windows-style paths name the same file and the base name,
// which the streams find after the last '/', comes out right.
RsString inputPathOf(const char* path);

// Which console a Manhunt 2 dictionary was made for; automatic tells it from
// the file.
enum class Mh2Platform { automatic, pc, ps2, psp, wii };

// korvel-convert's names of the platforms: "pc", "ps2", "psp", "wii".
constexpr Mh2Platform mh2Platforms[] = {Mh2Platform::pc, Mh2Platform::ps2, Mh2Platform::psp, Mh2Platform::wii};
const char* mh2PlatformCommandName(Mh2Platform platform);
// "PC", "PS2", "PSP", "Wii" as messages name them; "automatic".
const char* mh2PlatformName(Mh2Platform platform);
// The platform a command-line name names; automatic for any other text.
Mh2Platform mh2PlatformByCommandName(const char* name);

struct ReadOptions {
    bool diffuseOnly = false; // Bully: keep only the diffuse textures ("difuse only")
    Mh2Platform manhunt2Platform = Mh2Platform::automatic;
};

// Reads `file` (from its start) as `format`; `baseName` becomes the set's
// name. Throws RsString with the reader's message.
TextureSet readTextures(RsInStream& file, const RsString& baseName, InputFormat format,
                        const ReadOptions& options = ReadOptions());

// Where the TXD of an input with base name `baseName` goes in `directory`:
// "<directory>/<baseName>.txd". Every output name is made here. No output
// replaces its input (`inputPath`, when given): an input named
// "<baseName>.txd" in any case, converted into its own folder, gets
// "<directory>/<baseName>.pc.txd".
RsString txdPathFor(const char* directory, const RsString& baseName, const char* inputPath = nullptr);

// Reads `file` as `format` and writes its textures to
// txdPathFor(outputDirectory, baseName, inputPath), made into what `output`
// asks for; returns the reader's notices and those of that step. Throws
// RsString, and then writes nothing.
std::vector<RsString> convertToTxd(InputFormat format, RsInStream& file, const RsString& baseName,
                                   const char* outputDirectory, const ReadOptions& options,
                                   const char* inputPath = nullptr, const TxdOutputOptions& output = {});
