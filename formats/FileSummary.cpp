// Summaries of any input for the info listing: a TXD file through the TXD
// reader, a game file through its reader, listed as its converted TXD would
// be.
#include "formats/FileSummary.h"

#include "formats/Formats.h"

FileSummary summariseFile(const RsString& path)
{
    FileSummary summary;
    const FileSignature signature = detectFileFormat(path);
    if (signature.kind == FileSignature::txd) {
        RwTxdSummary txd = summariseTxdFile(path);
        summary.platform = txd.platform;
        summary.version = txd.version;
        summary.deviceId = txd.deviceId;
        summary.textures = std::move(txd.textures);
        return summary;
    }
    if (signature.kind != FileSignature::game)
        throw unknownFormatFailure(path.c_str(), true);
    RsString baseName;
    RsFileInStream file(baseName, path);
    TextureSet textures = readTextures(file, baseName, signature.format);
    summary.format = signatureName(signature);
    summary.platform = textures.platform;
    summary.textures = summariseTextures(textures.begin(), textures.count());
    summary.notices = std::move(textures.notices);
    return summary;
}
