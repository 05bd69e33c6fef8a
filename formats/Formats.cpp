// The format table, detection from leading bytes, and reading a file of any
// format into textures in output form.
#include "formats/Formats.h"

#include <algorithm>
#include <cstring>

#include "core/FileStream.h"
#include "formats/bully/Nft.h"
#include "formats/manhunt2/Tcdt.h"
#include "formats/stories/Tex.h"
#include "rw/RwChunk.h"

namespace {

bool startsWith(const uint8_t* bytes, unsigned count, const void* prefix, unsigned n)
{
    return count >= n && std::memcmp(bytes, prefix, n) == 0;
}

const char nifSignature[] = "Gamebryo File Format";
static_assert(sizeof nifSignature - 1 <= formatSignatureSize, "the NIF signature fits the detection window");

bool isNif(const uint8_t* bytes, unsigned count)
{
    return startsWith(bytes, count, nifSignature, sizeof nifSignature - 1);
}

bool isManhunt2(const uint8_t* bytes, unsigned count)
{
    return startsWith(bytes, count, "Z2HM", 4) || startsWith(bytes, count, "TCDT", 4);
}

bool isStories(const uint8_t* bytes, unsigned count)
{
    static const uint8_t storiesTag[4] = {'x', 'e', 't', 0};
    return startsWith(bytes, count, storiesTag, 4);
}

// A RenderWare chunk header: type, size, version stamp.
bool isTxd(const uint8_t* bytes, unsigned count)
{
    return count >= 12 && loadLE32(bytes) == rwTextureDictionaryChunk;
}

// Every format's dictionary is named after its file and loads itself from
// the stream.
template <class Dictionary, class... LoadOptions>
TextureSet readAs(RsInStream& file, const RsString& baseName, LoadOptions... options)
{
    auto dictionary = std::make_unique<Dictionary>();
    dictionary->name = baseName;
    dictionary->load(file, options...);
    TextureSet set;
    set.name = baseName;
    set.adopt(std::move(dictionary));
    return set;
}

} // namespace

const FormatInfo inputFormats[inputFormatCount] = {
    {InputFormat::bully, "Bully nft", "Bully nft", "nft", ".nft", "*.nft", true, isNif},
    {InputFormat::manhunt2, "Manhunt2 tex", "Manhunt 2 tex", "tex", ".tex", "*.tex", false, isManhunt2},
    {InputFormat::stories, "Stories chk", "Stories chk", "chk", ".chk", "*.chk", false, isStories},
};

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
    if (isTxd(bytes, count))
        signature.kind = FileSignature::txd;
    return signature;
}

FileSignature detectStreamFormat(RsInStream& in)
{
    uint8_t head[formatSignatureSize];
    in.moveTo(0);
    unsigned n = std::min(in.size(), formatSignatureSize);
    if (n == 0)
        return FileSignature();
    in.read(head, n);
    in.moveTo(0);
    return detectFormat(head, n);
}

FileSignature detectFileFormat(const RsString& path)
{
    RsString baseName;
    RsFileInStream file(baseName, path);
    return detectStreamFormat(file);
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
    FileSignature signature = detectStreamFormat(file);
    if (signature.kind == FileSignature::game)
        return signature.format;
    if (signature.kind == FileSignature::txd)
        throw RsString("%s is a TXD file already", 128, path);
    throw unknownFormatFailure(path, false);
}

RsString unknownFormatFailure(const char* path, bool txdRead)
{
    return RsString("%s is not a %sManhunt 2 tex, Bully nft or Stories chk file: its first bytes match none of them", 160,
                    path, txdRead ? "TXD, " : "");
}

RsString inputPathOf(const char* path)
{
    RsString normalised(path);
    normalised.replace('\\', '/');
    return normalised;
}

TextureSet readTextures(RsInStream& file, const RsString& baseName, InputFormat format, const ReadOptions& options)
{
    switch (format) {
    case InputFormat::bully:
        return readAs<Nft>(file, baseName, !options.diffuseOnly);
    case InputFormat::manhunt2:
        return readAs<Tcdt>(file, baseName);
    case InputFormat::stories:
        return readAs<Tex>(file, baseName);
    }
    throw RsString("unknown input format");
}

RsString txdPathFor(const char* directory, const RsString& baseName)
{
    static const char extension[] = "txd";
    RsString path;
    size_t n = std::strlen(directory) + baseName.length() + (sizeof extension - 1) + 2;
    char* buffer = path.allocate(static_cast<unsigned>(n));
    std::snprintf(buffer, n + 1, "%s/%s.%s", directory, baseName.c_str(), extension);
    return path;
}

std::vector<RsString> convertToTxd(InputFormat format, RsInStream& file, const RsString& baseName,
                                   const char* outputDirectory, const ReadOptions& options)
{
    TextureSet set = readTextures(file, baseName, format, options);
    set.writeTxdFile(txdPathFor(outputDirectory, baseName));
    return std::move(set.notices);
}
