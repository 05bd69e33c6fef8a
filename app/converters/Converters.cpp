// The three converters: normalise the path, read, write the TXD.
#include "app/converters/Converter.h"

#include "formats/bully/Nft.h"
#include "formats/manhunt2/Tcdt.h"
#include "formats/stories/Tex.h"

namespace {

// The base-name rule of the file streams knows only '/'.
RsString normalisedPath(const char* path)
{
    RsString normalised(path);
    normalised.replace('\\', '/');
    return normalised;
}

} // namespace

void NftConverter::convert(const char* path)
{
    RsString baseName;
    RsFileInStream file(baseName, normalisedPath(path));
    convertOpened(file, baseName, path);
}

void NftConverter::convertOpened(RsInStream& file, const RsString& baseName, const char*)
{
    Nft nft;
    nft.name = baseName;
    nft.load(file, !diffuseOnly);
    nft.writeTxd(outputDirectory.mb_str(wxConvLibc));
}

void TcdtConverter::convert(const char* path)
{
    RsString baseName;
    RsFileInStream file(baseName, normalisedPath(path));
    convertOpened(file, baseName, path);
}

void TcdtConverter::convertOpened(RsInStream& file, const RsString& baseName, const char*)
{
    Tcdt tcdt;
    tcdt.name = baseName;
    tcdt.load(file);
    tcdt.writeTxd(outputDirectory.mb_str(wxConvLibc));
}

void TexConverter::convert(const char* path)
{
    RsString baseName;
    RsFileInStream file(baseName, normalisedPath(path));
    convertOpened(file, baseName, path);
}

void TexConverter::convertOpened(RsInStream& file, const RsString& baseName, const char*)
{
    Tex tex;
    tex.name = baseName;
    tex.load(file);
    tex.writeTxd(outputDirectory.mb_str(wxConvLibc));
}

const char* fileSpecOf(InputFormat format)
{
    switch (format) {
    case InputFormat::bully:
        return "*.nft";
    case InputFormat::manhunt2:
        return "*.tex";
    case InputFormat::stories:
        return "*.chk";
    }
    return "";
}

std::unique_ptr<Converter> makeConverter(InputFormat format, const wxString& outputDirectory, bool diffuseOnly)
{
    switch (format) {
    case InputFormat::bully:
        return std::make_unique<NftConverter>(outputDirectory, diffuseOnly);
    case InputFormat::manhunt2:
        return std::make_unique<TcdtConverter>(outputDirectory);
    case InputFormat::stories:
        return std::make_unique<TexConverter>(outputDirectory);
    }
    return nullptr;
}
