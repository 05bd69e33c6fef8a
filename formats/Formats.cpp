// The format table, detection from leading bytes, and reading a file of any
// format into textures in output form.
#include "formats/Formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/FileStream.h"
#include "formats/bully/Nft.h"
#include "formats/manhunt2/Tcdt.h"
#include "formats/stories/Tex.h"
#include "rw/RwChunk.h"

namespace {

// The length test comes first, so a file shorter than the prefix fails without memcmp reading past
// the `count` bytes that were filled.
bool startsWith(const uint8_t* bytes, unsigned count, const void* prefix, unsigned n)
{
    return count >= n && std::memcmp(bytes, prefix, n) == 0;
}

// As an array, its sizeof counts the closing zero: 21 bytes for 20 characters. The `- 1` at both
// uses drops it, and the 20 left exactly fill the detection window, so a longer signature would
// need a larger formatSignatureSize.
const char nifSignature[] = "Gamebryo File Format";
static_assert(sizeof nifSignature - 1 <= formatSignatureSize, "the NIF signature fits the detection window");

bool isNif(const uint8_t* bytes, unsigned count)
{
    return startsWith(bytes, count, nifSignature, sizeof nifSignature - 1);
}

// Dictionaries of every platform and their envelopes: "TCDT" (PC, PS2, PSP),
// "TDCT" (Wii), "Z2HM", "MH2Z".
bool isManhunt2(const uint8_t* bytes, unsigned count)
{
    for (const char* tag : {"Z2HM", "TCDT", "MH2Z", "TDCT"})
        if (startsWith(bytes, count, tag, 4))
            return true;
    return false;
}

bool isStories(const uint8_t* bytes, unsigned count)
{
    // The fourth byte is part of the tag: a file opening with "xet" and anything but a zero is not
    // taken.
    static const uint8_t storiesTag[4] = {'x', 'e', 't', 0};
    return startsWith(bytes, count, storiesTag, 4);
}

// A RenderWare chunk header: type, size, version stamp.
bool isTxd(const uint8_t* bytes, unsigned count)
{
    // Just the type word is compared, but a whole 12-byte header must be there: a file of 8 bytes
    // with the right type is still not a TXD file.
    return count >= 12 && loadLE32(bytes) == rwTextureDictionaryChunk;
}

// Every format's dictionary is named after its file and loads itself from
// the stream.
template <class Dictionary, class... LoadOptions>
TextureSet readAs(RsInStream& file, const RsString& baseName, LoadOptions... options)
{
    // Held by unique_ptr until adopt takes it over, so a load that throws frees the half-read
    // dictionary and no set comes out.
    auto dictionary = std::make_unique<Dictionary>();
    dictionary->name = baseName;
    dictionary->load(file, options...);
    TextureSet set;
    set.name = baseName;
    set.adopt(std::move(dictionary));
    return set;
}

} // namespace

// The rows must stand in the order of InputFormat's values, as formatInfo indexes the table with
// the enumerator itself. With two rows swapped, detection would run one format's signature test
// and report the other.
const FormatInfo inputFormats[inputFormatCount] = {
    {InputFormat::bully, "Bully nft", "Bully nft", "nft", ".nft", "*.nft", true, isNif, nullptr},
    {InputFormat::manhunt2, "Manhunt2 tex", "Manhunt 2 tex", "tex", ".tex", "*.tex", false, isManhunt2, ".txd"},
    {InputFormat::stories, "Stories chk", "Stories chk", "chk", ".chk", "*.chk", false, isStories, nullptr},
};

// The name must match exactly, case included. The result points into the static table, so callers
// may keep it.
const FormatInfo* formatByCommandName(const char* name)
{
    for (const FormatInfo& info : inputFormats)
        if (std::strcmp(info.commandName, name) == 0)
            return &info;
    return nullptr;
}

FileSignature detectFormat(const uint8_t* bytes, unsigned count)
{
    FileSignature signature;
    // The tags are tried in this order; no two of them can match one file.
    for (InputFormat format : {InputFormat::manhunt2, InputFormat::stories, InputFormat::bully}) {
        if (formatInfo(format).signature(bytes, count)) {
            signature.kind = FileSignature::game;
            signature.format = format;
            return signature;
        }
    }
    // Here `format` keeps its default, bully, which means nothing for this kind: callers must look
    // at `kind` before `format`.
    if (isTxd(bytes, count))
        signature.kind = FileSignature::txd;
    return signature;
}

FileSignature detectStreamFormat(RsInStream& in)
{
    uint8_t head[formatSignatureSize];
    in.moveTo(0);
    // A file of 7 bytes gives n = 7, and the signature tests then see that count, not the rest of
    // `head`, which is uninitialised.
    unsigned n = std::min(in.size(), formatSignatureSize);
    if (n == 0)
        return FileSignature();
    in.read(head, n);
    in.moveTo(0);
    return detectFormat(head, n);
}

FileSignature detectFileFormat(const RsString& path)
{
    // The stream's constructor wants somewhere to put the base name; detection has no use for it.
    RsString baseName;
    RsFileInStream file(baseName, path);
    return detectStreamFormat(file);
}

bool scanTakesByContent(InputFormat format, const char* path)
{
    // Formats without a second extension end here, before any file is opened. The name is compared
    // next, so a scan opens just the files whose ending fits.
    const char* extension = formatInfo(format).otherExtension;
    if (!extension)
        return false;
    const size_t length = std::strlen(path), extensionLength = std::strlen(extension);
    if (length < extensionLength)
        return false;
    // Compares the tail of the path: for "maps/ROAD.TXD", 13 characters, and ".txd", 4, it starts
    // at index 9. The casts are needed because tolower is undefined for negative char values.
    for (size_t i = 0; i < extensionLength; ++i)
        if (std::tolower(static_cast<unsigned char>(path[length - extensionLength + i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    // An unreadable file counts as no match, so one such file doesn't end the whole folder scan.
    try {
        const FileSignature signature = detectFileFormat(RsString(path));
        return signature.kind == FileSignature::game && signature.format == format;
    } catch (const RsString&) {
        return false;
    }
}

const char* signatureName(const FileSignature& signature)
{
    switch (signature.kind) {
    case FileSignature::game:
        return formatInfo(signature.format).displayName;
    case FileSignature::txd:
        return "TXD";
    case FileSignature::unknown:
        break;
    }
    return "unknown";
}

InputFormat inputFormatOf(RsInStream& file, const char* path)
{
    // Detection rewinds the stream, so the caller can hand the same one on to readTextures.
    FileSignature signature = detectStreamFormat(file);
    if (signature.kind == FileSignature::game)
        return signature.format;
    if (signature.kind == FileSignature::txd)
        throw RsString("%s is a TXD file already", 128, path);
    throw unknownFormatFailure(path, false);
}

RsString unknownFormatFailure(const char* path, bool txdRead)
{
    // With `txdRead` the message begins its list "not a TXD, Manhunt 2 tex, ..."; without it, TXD
    // is left out.
    return RsString("%s is not a %sManhunt 2 tex, Bully nft or Stories chk file: its first bytes match none of them", 160,
                    path, txdRead ? "TXD, " : "");
}

RsString inputPathOf(const char* path)
{
    RsString normalised(path);
    normalised.replace('\\', '/');
    return normalised;
}

namespace {

// Each platform's name on the command line and in messages.
struct Mh2PlatformNames {
    Mh2Platform platform;
    const char* command;
    const char* display;
};
// Automatic has no row on purpose: namesOf gives null for it, and the two name functions turn that
// into "" and "automatic".
constexpr Mh2PlatformNames mh2PlatformNames[] = {
    {Mh2Platform::pc, "pc", "PC"},
    {Mh2Platform::ps2, "ps2", "PS2"},
    {Mh2Platform::psp, "psp", "PSP"},
    {Mh2Platform::wii, "wii", "Wii"},
};

const Mh2PlatformNames* namesOf(Mh2Platform platform)
{
    for (const Mh2PlatformNames& names : mh2PlatformNames)
        if (names.platform == platform)
            return &names;
    return nullptr;
}

} // namespace

const char* mh2PlatformCommandName(Mh2Platform platform)
{
    const Mh2PlatformNames* names = namesOf(platform);
    return names ? names->command : "";
}

const char* mh2PlatformName(Mh2Platform platform)
{
    const Mh2PlatformNames* names = namesOf(platform);
    return names ? names->display : "automatic";
}

// A new platform needs an entry both in mh2Platforms, which is walked here, and in
// mh2PlatformNames, which supplies the text. A mistyped name comes back as automatic, so a caller
// that wants to refuse it must compare the result.
Mh2Platform mh2PlatformByCommandName(const char* name)
{
    for (Mh2Platform platform : mh2Platforms)
        if (std::strcmp(mh2PlatformCommandName(platform), name) == 0)
            return platform;
    return Mh2Platform::automatic;
}

TextureSet readTextures(RsInStream& file, const RsString& baseName, InputFormat format, const ReadOptions& options)
{
    switch (format) {
    case InputFormat::bully:
        // The sense is turned round: Nft's load takes true for keeping every texture, so the
        // default diffuseOnly = false passes true.
        return readAs<Nft>(file, baseName, !options.diffuseOnly);
    case InputFormat::manhunt2: {
        // The platform the file's signals suggest, unless the user names it;
        // a guess is told to the user.
        auto dictionary = std::make_unique<Tcdt>();
        dictionary->name = baseName;
        dictionary->load(file, options.manhunt2Platform);
        TextureSet set;
        set.name = baseName;
        // Notices and platform are taken after load has settled them and before adopt, since the
        // pointer is empty once moved.
        set.notices = std::move(dictionary->notices);
        set.platform = mh2PlatformName(dictionary->platform);
        set.adopt(std::move(dictionary));
        return set;
    }
    case InputFormat::stories: {
        // A file whose flag words had to be read word by word is told to
        // the user.
        auto dictionary = std::make_unique<Tex>();
        dictionary->name = baseName;
        dictionary->load(file);
        TextureSet set;
        set.name = baseName;
        set.notices = std::move(dictionary->notices);
        set.adopt(std::move(dictionary));
        return set;
    }
    }
    // Reached just for a value cast from outside the enumerators, as each case returns.
    throw RsString("unknown input format");
}

namespace {

RsString joinedPath(const char* directory, const RsString& baseName, const char* extension)
{
    RsString path;
    // The 2 is for '/' and '.': "out", "road" and "txd" give 3 + 4 + 3 + 2 = 12, the length of
    // "out/road.txd". snprintf's limit also counts the closing zero, hence n + 1 below.
    size_t n = std::strlen(directory) + baseName.length() + std::strlen(extension) + 2;
    char* buffer = path.allocate(static_cast<unsigned>(n));
    std::snprintf(buffer, n + 1, "%s/%s.%s", directory, baseName.c_str(), extension);
    return path;
}

bool equalIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the shorter string's end, so "a.tx" against "a.txd" compares a zero with
    // 'd' and fails.
    return *a == *b;
}

// A folder's one spelling: absolute, links resolved as far as it exists,
// without "." and "..".
bool spellFolder(const std::filesystem::path& folder, std::filesystem::path& spelled)
{
    std::error_code error;
    spelled = std::filesystem::weakly_canonical(folder, error).lexically_normal();
    // "out/" has an empty last part after normalising; its parent path is "out", so both spellings
    // compare equal.
    if (!spelled.has_filename())
        spelled = spelled.parent_path();
    return !error;
}

// Whether `directory` is the folder that holds `inputPath`; when that can't
// be told, it is taken to be, which keeps the output clear of the input.
bool sameFolder(const char* directory, const std::string& inputPath)
{
    std::filesystem::path folder = std::filesystem::path(inputPath).parent_path();
    // A bare file name has no parent path; it lies in the current folder.
    if (folder.empty())
        folder = ".";
    std::filesystem::path a, b;
    // Answering true on failure costs at most an unneeded ".pc.txd" name, where false could let
    // the input be overwritten.
    if (!spellFolder(directory, a) || !spellFolder(folder, b))
        return true;
    return a == b;
}

} // namespace

RsString txdPathFor(const char* directory, const RsString& baseName, const char* inputPath)
{
    // Console dictionaries are named ".TXD" themselves: their TXD, named
    // after them in their own folder, would replace them.
    if (inputPath) {
        // With the separators made '/', the name starts after the last one; with none, rfind gives
        // npos, and npos + 1 wraps to 0, taking the whole path.
        const std::string input = inputPathOf(inputPath).c_str();
        const std::string name = input.substr(input.rfind('/') + 1);
        const std::string txdName = std::string(baseName.c_str()) + ".txd";
        // "maps/ROAD.TXD" converted into "maps" becomes "maps/ROAD.pc.txd"; into "out" it becomes
        // "out/ROAD.txd". The names are compared first, so the file system is asked just when they
        // clash.
        if (equalIgnoringCase(name.c_str(), txdName.c_str()) && sameFolder(directory, input))
            return joinedPath(directory, baseName, "pc.txd");
    }
    return joinedPath(directory, baseName, "txd");
}

std::vector<RsString> convertToTxd(InputFormat format, RsInStream& file, const RsString& baseName,
                                   const char* outputDirectory, const ReadOptions& options, const char* inputPath,
                                   const TxdOutputOptions& output)
{
    // Reading and preparing come before the output is touched, so a failure in either leaves no
    // TXD behind.
    TextureSet set = readTextures(file, baseName, format, options);
    prepareForTxd(set, output);
    set.writeTxdFile(txdPathFor(outputDirectory, baseName, inputPath), output.target, output.keepPalettes);
    return std::move(set.notices);
}
