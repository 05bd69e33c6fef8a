// Reading a file of one of the three formats and writing its dictionary.
#include "app/converters/Conversion.h"

#include "core/RsString.h"
#include "formats/bully/Nft.h"
#include "formats/manhunt2/Tcdt.h"
#include "formats/stories/Tex.h"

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

RsString inputPathOf(const char* path)
{
    RsString normalised(path);
    normalised.replace('\\', '/');
    return normalised;
}

namespace {

// Every format's dictionary is named after its file, loads itself from the
// stream and writes itself as a TXD.
template <class Dictionary, class... LoadOptions>
void convertAs(RsInStream& file, const RsString& baseName, const char* outputDirectory, LoadOptions... options)
{
    Dictionary dictionary;
    dictionary.name = baseName;
    dictionary.load(file, options...);
    dictionary.writeTxd(outputDirectory);
}

} // namespace

void convertToTxd(InputFormat format, RsInStream& file, const RsString& baseName, const char* outputDirectory,
                  bool diffuseOnly)
{
    switch (format) {
    case InputFormat::bully:
        return convertAs<Nft>(file, baseName, outputDirectory, !diffuseOnly);
    case InputFormat::manhunt2:
        return convertAs<Tcdt>(file, baseName, outputDirectory);
    case InputFormat::stories:
        return convertAs<Tex>(file, baseName, outputDirectory);
    }
    throw RsString("unknown input format");
}
