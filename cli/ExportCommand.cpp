// export: every texture of game files or TXD files as PNG or DDS pictures,
// named so that import maps them back. The work is the library's; this
// picks the folders and prints the log.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "formats/Export.h"
#include "formats/Formats.h"
#include "platform/Paths.h"

int runExport(const ExportOptions& options)
{
    ReadOptions read;
    read.manhunt2Platform = mh2PlatformByCommandName(options.platform.c_str());
    const PictureFormat format = pictureFormatByName(options.as.c_str()).value_or(PictureFormat::png);
    const bool allLevels = options.levels == "all";
    bool anyFailed = false;
    catchInterrupts();
    for (const std::string& file : options.files) {
        if (interrupted()) {
            std::fprintf(stderr, "korvel-convert: interrupted\n");
            return interruptedStatus;
        }
        std::string log;
        bool failed = false;
        try {
            const RsString path = inputPathOf(file.c_str());
            TextureSet set = readAnyTextures(path, read);
            for (const RsString& notice : set.notices)
                std::fprintf(stderr, "korvel-convert: %s: %s\n", file.c_str(), notice.c_str());
            // Several files' textures may share names: each file gets a
            // folder of its own.
            std::string folder = options.outputDirectory;
            if (options.files.size() > 1)
                folder = platform::utf8Path(platform::nativePath(folder) / platform::nativePath(set.name.c_str()));
            for (const RsString& written : exportTextures(set, RsString(folder.c_str()), format, allLevels))
                log += std::string("  ") + written.c_str() + "\n";
        } catch (const RsString& failure) {
            failed = true;
            log += std::string(failure.c_str()) + "\n";
        }
        anyFailed = anyFailed || failed;
        if (failed || !options.quiet) {
            log = "exporting file: " + file + (failed ? " [failed]\n" : " [done]\n") + log;
            std::fwrite(log.data(), 1, log.size(), stdout);
            std::fflush(stdout);
        }
    }
    return anyFailed ? 1 : 0;
}
