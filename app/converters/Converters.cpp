// The three converters: normalise the path, read, write the TXD.
#include "app/converters/Converter.h"

#include <string>

#include "core/FileStream.h"

namespace {

// The output folder as the runtime library spells it. A name the locale's
// encoding can't carry would come back empty, and the TXD would land in "/";
// such a file fails instead.
std::string narrowFolder(const wxString& folder)
{
    wxCharBuffer narrow = folder.mb_str(wxConvLibc);
    if (!narrow.data() || (narrow.length() == 0 && !folder.empty()))
        throw RsString("the folder name %s can't be represented in the encoding of the current locale", 160,
                       folder.utf8_str().data());
    return std::string(narrow.data(), narrow.length());
}

void convertFile(InputFormat format, const wxString& outputDirectory, bool diffuseOnly, const char* path)
{
    RsString baseName;
    RsFileInStream file(baseName, inputPathOf(path));
    convertToTxd(format, file, baseName, narrowFolder(outputDirectory).c_str(), diffuseOnly);
}

} // namespace

void NftConverter::convert(const char* path) { convertFile(InputFormat::bully, outputDirectory, diffuseOnly, path); }

void TcdtConverter::convert(const char* path) { convertFile(InputFormat::manhunt2, outputDirectory, false, path); }

void TexConverter::convert(const char* path) { convertFile(InputFormat::stories, outputDirectory, false, path); }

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
