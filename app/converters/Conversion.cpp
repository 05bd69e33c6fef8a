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

void convertToTxd(InputFormat format, RsInStream& file, const RsString& baseName, const char* outputDirectory,
                  bool diffuseOnly)
{
    switch (format) {
    case InputFormat::bully: {
        Nft nft;
        nft.name = baseName;
        nft.load(file, !diffuseOnly);
        nft.writeTxd(outputDirectory);
        return;
    }
    case InputFormat::manhunt2: {
        Tcdt tcdt;
        tcdt.name = baseName;
        tcdt.load(file);
        tcdt.writeTxd(outputDirectory);
        return;
    }
    case InputFormat::stories: {
        Tex tex;
        tex.name = baseName;
        tex.load(file);
        tex.writeTxd(outputDirectory);
        return;
    }
    }
    throw RsString("unknown input format");
}
