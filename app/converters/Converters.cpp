// The window's converters: normalise the path, read, write the TXD.
#include "app/converters/Converter.h"

#include <string>

#include "core/FileStream.h"
#include "platform/Paths.h"

namespace {

// The output folder as the file system calls take it. A name the locale's
// encoding can't carry would come back empty, and the TXD would land in "/";
// such a file fails instead.
std::string narrowFolder(const wxString& folder)
{
    wxCharBuffer narrow = folder.mb_str(narrowNameConversion());
    if (!narrow.data() || (narrow.length() == 0 && !folder.empty()))
        throw RsString("the folder name %s can't be represented in the encoding of the current locale", 160,
                       folder.utf8_str().data());
    return std::string(narrow.data(), narrow.length());
}

} // namespace

const wxMBConv& narrowNameConversion()
{
    if (platform::wideNamesNarrowToUtf8())
        return wxConvUTF8;
    return wxConvLibc;
}

void FormatConverter::convert(const char* path)
{
    RsString baseName;
    RsFileInStream file(baseName, inputPathOf(path));
    convertToTxd(format, file, baseName, narrowFolder(outputDirectory).c_str(), options, path);
}

std::unique_ptr<Converter> makeConverter(InputFormat format, const wxString& outputDirectory, bool diffuseOnly)
{
    ReadOptions options;
    options.diffuseOnly = diffuseOnly;
    return std::make_unique<FormatConverter>(outputDirectory, format, options);
}
