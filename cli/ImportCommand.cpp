// import and pack: edited TXD textures back into a game file, or into a new
// Manhunt 2 dictionary. The work is the library's; this prints its log and
// keeps an interruption from starting a write.
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "core/RsString.h"
#include "formats/Formats.h"
#include "formats/Import.h"

namespace {

std::vector<RsString> inputPaths(const std::vector<std::string>& paths)
{
    std::vector<RsString> spelled;
    for (const std::string& path : paths)
        spelled.push_back(inputPathOf(path.c_str()));
    return spelled;
}

void printTextures(const char* verb, const std::vector<WrittenTexture>& textures)
{
    for (const WrittenTexture& texture : textures)
        std::printf("%s texture: %s [%s]\n", verb, texture.name.c_str(), texture.changed ? "done" : "unchanged");
}

int reportFailure(const char* verb, const std::string& path, const char* message)
{
    std::printf("%s file: %s [failed]\n%s\n", verb, path.c_str(), message);
    return 1;
}

int reportInterrupted()
{
    std::fprintf(stderr, "korvel-convert: interrupted: nothing written\n");
    return interruptedStatus;
}

} // namespace

int runImport(const ImportCommandOptions& options)
{
    catchInterrupts();
    try {
        const RsString gamePath = inputPaths({options.gameFile}).front();
        ImportOptions picture;
        if (!options.format.empty())
            picture.format = encodedFormatByName(options.format.c_str());
        picture.platform = mh2PlatformByCommandName(options.platform.c_str());
        GameFileImport import(gamePath, inputPaths(options.txdFiles), picture);
        if (interrupted())
            return reportInterrupted();
        if (options.inPlace) {
            import.keepBackup();
            if (interrupted())
                return reportInterrupted();
            import.writeInPlace();
        } else {
            import.write(inputPathOf(options.output.c_str()));
        }
        if (!options.quiet)
            printTextures("replacing", import.textures());
    } catch (const RsString& failure) {
        // The encoding stops at its next step once a request came.
        if (interrupted())
            return reportInterrupted();
        return reportFailure("importing", options.gameFile, failure.c_str());
    }
    return 0;
}

int runPack(const PackOptions& options)
{
    catchInterrupts();
    try {
        TexturePack pack(inputPaths(options.txdFiles));
        if (interrupted())
            return reportInterrupted();
        pack.write(inputPathOf(options.output.c_str()), options.compress);
        if (!options.quiet)
            printTextures("packing", pack.textures());
    } catch (const RsString& failure) {
        if (interrupted())
            return reportInterrupted();
        return reportFailure("packing", options.output, failure.c_str());
    }
    return 0;
}
