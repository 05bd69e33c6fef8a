// import and pack: edited TXD textures and pictures back into a game file,
// or a whole tree of picture folders back into the game files they mirror,
// or TXD textures into a new Manhunt 2 dictionary. The work is the
// library's; this finds the files, prints the log as it comes and keeps an
// interruption from starting a write.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/InputScan.h"
#include "cli/FileBatch.h"
#include "cli/Interrupt.h"
#include "cli/OrderedRunner.h"
#include "cli/Progress.h"
#include "core/RsString.h"
#include "core/TreeMirror.h"
#include "formats/Formats.h"
#include "formats/Import.h"
#include "formats/ReplacementKind.h"
#include "formats/TxdPack.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Keeps the order of the arguments, one entry per path, and gives an empty list for an empty one.
std::vector<RsString> inputPaths(const std::vector<std::string>& paths)
{
    std::vector<RsString> spelled;
    for (const std::string& path : paths)
        spelled.push_back(inputPathOf(path.c_str()));
    return spelled;
}

// The empty name is shown as "" rather than as nothing between two spaces.
std::string textureLine(const char* verb, const WrittenTexture& texture)
{
    const std::string name = texture.name.c_str();
    // A Wii texture stored in another form than it had says which.
    const std::string form = texture.newForm.empty() ? "" : std::string(" (now ") + texture.newForm.c_str() + ")";
    return std::string(verb) + " texture: " + (name.empty() ? "\"\"" : name) + form + " [" +
           (texture.changed ? "done" : "unchanged") + "]\n";
}

void printTextures(const char* verb, const std::vector<WrittenTexture>& textures)
{
    for (const WrittenTexture& texture : textures) {
        const std::string line = textureLine(verb, texture);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

// Returns the exit status along with printing the message, so a catch block can end the command in
// one statement.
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

// Thrown from the import's progress when Ctrl-C came: the import is
// abandoned before anything is written.
struct Interruption {};

// One game file of an import and what goes into it.
struct ImportJob {
    std::string gamePath;
    std::vector<std::string> files; // the TXD files and pictures given
    std::string folder;             // or the picture folder they are taken from
    std::string output;             // empty: the game file itself, in place
    std::string failure;            // set when the job fails before it starts
};

using ImportResult = FileOutcome;

void makeParentFolder(const std::string& path)
{
    const fs::path folder = platform::nativePath(path).parent_path();
    if (folder.empty())
        return;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fs::create_directories(folder, error);
        // Another thread may have created it meanwhile; only its absence counts.
        if (!fs::is_directory(folder, error))
            throw RsString("failed to create directory %s", 128, platform::utf8Path(folder).c_str());
    }
}

// The files a picture folder gives, the others named on one line.
std::vector<std::string> filesOfFolder(size_t index, const std::string& folder, OrderedLog& log)
{
    PictureFolder found = scanPictureFolder(folder);
    if (!found.failure.empty())
        throw RsString(found.failure.c_str());
    if (!found.skipped.empty())
        log.print(index,
                  std::string("korvel-convert: ") + skippedReplacementFiles(folder, found.skipped).c_str() + "\n",
                  stderr);
    return found.files;
}

ImportResult importOne(size_t index, const ImportJob& job, const ImportCommandOptions& options, bool tree,
                       ProgressBar& progress, OrderedLog& log)
{
    ImportResult result;
    try {
        if (!job.failure.empty())
            throw RsString(job.failure.c_str());
        std::vector<std::string> files;
        for (const std::string& path : job.files) {
            if (isFolder(path)) {
                const std::vector<std::string> found = filesOfFolder(index, path, log);
                files.insert(files.end(), found.begin(), found.end());
            } else {
                files.push_back(path);
            }
        }
        if (!job.folder.empty())
            files = filesOfFolder(index, job.folder, log);
        ImportOptions picture;
        if (!options.format.empty()) {
            picture.format = encodedFormatByName(options.format.c_str());
            picture.paletteDepth = paletteDepthByName(options.format.c_str());
        }
        picture.platform = mh2PlatformByCommandName(options.platform.c_str());
        picture.add = options.add;
        for (const std::string& name : options.remove)
            picture.remove.push_back(name.c_str());
        picture.texturesFound = [&](unsigned count) {
            result.started = true;
            result.textures = count;
            progress.startFile(count);
        };
        // The bar counts textures as they are made, in any order; their
        // lines come in texture order.
        picture.textureMade = [&] {
            ++result.texturesDone;
            progress.textureDone();
        };
        picture.textureDone = [&](const WrittenTexture& texture) {
            // Before the line: once a request came, no texture is reported
            // done that will not be written.
            if (interrupted())
                throw Interruption();
            if (!options.quiet)
                log.print(index, textureLine("replacing", texture), stdout);
        };
        GameFileImport import(inputPathOf(job.gamePath.c_str()), inputPaths(files), picture);
        if (interrupted())
            throw Interruption();
        if (job.output.empty()) {
            import.keepBackup();
            if (interrupted())
                throw Interruption();
            import.writeInPlace();
        } else {
            if (tree)
                makeParentFolder(job.output);
            import.write(inputPathOf(job.output.c_str()));
        }
        if (!options.quiet)
            for (const WrittenTexture& texture : import.textures())
                if (texture.kind != WrittenTexture::replaced)
                    log.print(index, textureLine(texture.kind == WrittenTexture::added ? "adding" : "removing", texture),
                              stdout);
    } catch (const Interruption&) {
        result.interrupted = true;
    } catch (const RsString& failure) {
        // The encoding stops at its next step once a request came.
        if (interrupted()) {
            result.interrupted = true;
            return result;
        }
        result.failed = true;
        result.message = failure.c_str();
    } catch (...) {
        result.failed = true;
        result.message = "unexpected error";
    }
    return result;
}

// The jobs of a whole-tree import: every game file a recursive convert
// takes from GAMEDIR that has its sub-folder in PICTUREDIR, and every
// picture folder there whose game file is missing, which fails.
std::vector<ImportJob> planTree(const ImportCommandOptions& options, std::vector<std::string>& failures,
                                size_t& leftOut)
{
    const std::string& gameDir = options.gameFile;
    const std::string& pictureDir = options.txdFiles.front();
    std::string specs;
    InputScan scan = scanGameFiles({gameDir}, true, nullptr, specs);
    failures = scan.failures;
    if (!isFolder(gameDir))
        failures.push_back(gameDir + " is not a folder: import -r takes the folder of the game files");
    if (!isFolder(pictureDir))
        failures.push_back(pictureDir + " is not a folder: import -r takes the folder export -r wrote");
    PathSpeller speller;
    if (!options.inPlace && speller.spell(platform::nativePath(options.output)) ==
                                speller.spell(platform::nativePath(gameDir)))
        failures.push_back(options.output + " is the folder of the game files: give --in-place to replace them");
    else if (!options.inPlace && speller.spell(platform::nativePath(options.output)) ==
                                     speller.spell(platform::nativePath(pictureDir)))
        failures.push_back(options.output + " is the folder of the pictures: each game file would take the place of "
                                            "its picture folder");
    if (!failures.empty())
        return {};

    std::vector<ImportJob> jobs;
    std::set<std::string> claimed; // the picture folders of the game files
    for (const InputFile& file : scan.files) {
        ImportJob job;
        job.gamePath = file.path;
        job.folder = mirroredPath(pictureDir, file);
        if (!isFolder(job.folder)) {
            ++leftOut;
            continue;
        }
        claimed.insert(speller.spellPath(job.folder));
        if (!options.inPlace) {
            job.output = mirroredPath(options.output, file);
            if (speller.spellPath(job.output) == speller.spellPath(job.gamePath))
                job.failure = "not imported: " + job.output + " is the game file itself (use --in-place)";
        }
        jobs.push_back(std::move(job));
    }
    // Picture folders no game file claims: their pictures would be lost
    // without a word.
    const fs::path pictureRoot = platform::nativePath(pictureDir);
    for (const std::string& folder : pictureFoldersUnder(pictureDir, failures)) {
        if (claimed.count(speller.spellPath(folder)))
            continue;
        const fs::path below = platform::nativePath(folder).lexically_relative(pictureRoot);
        ImportJob job;
        if (below.empty() || below == ".") {
            job.gamePath = pictureDir;
            job.failure = "the pictures directly in " + pictureDir +
                          " belong to no game file: each game file's are in the sub-folder named after it";
        } else {
            job.gamePath = platform::utf8Path(platform::nativePath(gameDir) / below);
            job.failure = "no game file for the pictures in " + folder + ": " + job.gamePath +
                          " is missing, or is no file convert takes";
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

int runImportTree(const ImportCommandOptions& options)
{
    std::vector<std::string> failures;
    size_t leftOut = 0;
    const std::vector<ImportJob> jobs = planTree(options, failures, leftOut);
    for (const std::string& failure : failures)
        std::fprintf(stderr, "korvel-convert: %s\n", failure.c_str());
    if (!options.quiet && leftOut > 0)
        std::fprintf(stderr, "korvel-convert: %zu game file%s without a sub-folder in %s left %s\n", leftOut,
                     leftOut == 1 ? "" : "s", options.txdFiles.front().c_str(),
                     options.inPlace ? "untouched" : "out");

    ProgressBar progress(jobs.size(), !options.quiet, true);
    OrderedLog log(progress);
    const int status = runFileBatch(
        jobs.size(), options.jobs, options.quiet, "importing", "imported", true, progress, log,
        [&](size_t i) { return importOne(i, jobs[i], options, true, progress, log); },
        [&](size_t i) { return jobs[i].gamePath; });
    if (status == interruptedStatus)
        return status;
    return status == 0 && failures.empty() ? 0 : 1;
}

} // namespace

int runImport(const ImportCommandOptions& options)
{
    if (options.recursive)
        return runImportTree(options);
    ImportJob job;
    job.gamePath = options.gameFile;
    job.files = options.txdFiles;
    if (!options.inPlace)
        job.output = options.output;
    ProgressBar progress(1, !options.quiet, true);
    OrderedLog log(progress);
    catchInterrupts();
    const ImportResult result = importOne(0, job, options, false, progress, log);
    progress.advance(result.started, result.textures, result.texturesDone, !result.interrupted);
    if (result.interrupted)
        return reportInterrupted();
    if (result.failed) {
        progress.print("importing file: " + options.gameFile + " [failed]\n" + result.message + "\n", stdout);
        return 1;
    }
    return 0;
}

namespace {

// pack into a TXD: folders stand for their pictures and TXD files (any case
// of extension), in the scan's order, files for themselves.
int packTxd(const PackOptions& options)
{
    std::vector<ContentCheck> byContent;
    for (const char* extension : packPictureExtensions)
        byContent.push_back({extension, [](const std::string&) { return true; }});
    byContent.push_back({".txd", [](const std::string& path) { return packTakesTxd(path.c_str()); }});
    InputScan scan = scanInputs(options.txdFiles, {}, false, byContent);
    for (const std::string& failure : scan.failures)
        std::fprintf(stderr, "korvel-convert: %s\n", failure.c_str());
    if (!scan.failures.empty())
        return reportFailure("packing", options.output, "a folder could not be read: nothing written");
    std::vector<std::string> files;
    for (const InputFile& file : scan.files)
        files.push_back(file.path);
    for (const std::string& folder : scan.emptyDirectories)
        std::fprintf(stderr, "korvel-convert: no pictures or TXD files in %s\n", folder.c_str());
    try {
        const RsString output = inputPathOf(options.output.c_str());
        const TxdOutputOptions txd = txdOutputOf(options.txd);
        TextureSet set = packTxdTextures(inputPaths(files), baseNameOf(output.c_str()), txd);
        if (interrupted())
            return reportInterrupted();
        set.writeTxdFile(output, txd.target, txd.keepPalettes);
        for (const RsString& notice : set.notices)
            std::fprintf(stderr, "korvel-convert: %s: %s\n", options.output.c_str(), notice.c_str());
        if (!options.quiet)
            for (const RasterTexture* texture : set)
                std::printf("packing texture: %s [done]\n", texture->name.c_str());
    } catch (const RsString& failure) {
        if (interrupted())
            return reportInterrupted();
        return reportFailure("packing", options.output, failure.c_str());
    }
    return 0;
}

} // namespace

int runPack(const PackOptions& options)
{
    catchInterrupts();
    if (namesTxdFile(options.output.c_str()))
        return packTxd(options);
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
