// export: every texture of game files or TXD files as PNG or DDS pictures,
// named so that import maps them back; several files, folders and whole
// trees into a mirror of their folders. The work is the library's; this
// picks the folders, runs the files and prints the log.
#include <cstdio>
#include <set>
#include <map>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/InputScan.h"
#include "cli/FileBatch.h"
#include "cli/Interrupt.h"
#include "cli/OrderedRunner.h"
#include "cli/Progress.h"
#include "core/TreeMirror.h"
#include "formats/Export.h"
#include "formats/Formats.h"

namespace {

struct ExportJob {
    std::string path;
    std::string folder; // where its pictures go
    // Set when an earlier file's pictures go into the same folder: the
    // second file's would replace the first's.
    std::string clashesWith;
};

using ExportResult = FileOutcome;

// Several files, and the files of folders, each get a sub-folder of the
// output folder named after the file, mirroring their folders; a single
// file named alone writes into the output folder itself.
std::vector<ExportJob> planJobs(std::vector<InputFile>& files, const ExportOptions& options)
{
    const bool ownFolders = options.recursive || files.size() != 1 || !files[0].named;
    // Files named one by one keep apart by their folders below the folder
    // they share.
    std::vector<TreeFile> named;
    for (const InputFile& file : files)
        if (file.named)
            named.push_back(file);
    placeUnderCommonFolder(named);
    size_t next = 0;
    for (InputFile& file : files)
        if (file.named)
            file.subdirectory = named[next++].subdirectory;

    std::vector<ExportJob> jobs;
    std::set<std::string> inputs;
    std::map<std::string, size_t> folders; // folder spelling -> job that writes it
    PathSpeller inputSpeller;
    PathSpeller folderSpeller = inputSpeller;
    for (const InputFile& file : files) {
        // The same file named twice (a folder and a file in it) is exported once.
        if (!inputs.insert(inputSpeller.spellPath(file.path)).second)
            continue;
        ExportJob job;
        job.path = file.path;
        job.folder = ownFolders ? mirroredPath(options.outputDirectory, file) : options.outputDirectory;
        auto placed = folders.emplace(folderSpeller.spellPath(job.folder), jobs.size());
        if (!placed.second)
            job.clashesWith = jobs[placed.first->second].path;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

ExportResult exportOne(size_t index, const ExportJob& job, const ExportOptions& options, ProgressBar& progress,
                       OrderedLog& log)
{
    ExportResult result;
    try {
        if (!job.clashesWith.empty())
            throw RsString("not exported: its pictures would replace those written for %s", 128,
                           job.clashesWith.c_str());
        ReadOptions read;
        read.manhunt2Platform = mh2PlatformByCommandName(options.platform.c_str());
        const TextureSet set = readAnyTextures(inputPathOf(job.path.c_str()), read);
        for (const RsString& notice : set.notices)
            log.print(index, "korvel-convert: " + job.path + ": " + notice.c_str() + "\n", stderr);
        result.started = true;
        result.textures = set.count();
        progress.startFile(set.count());
        const PictureFormat format = pictureFormatByName(options.as.c_str()).value_or(PictureFormat::png);
        exportTextures(set, RsString(job.folder.c_str()), format, options.levels == "all",
                       [&](unsigned, const RsString& written) {
                           ++result.texturesDone;
                           progress.textureDone();
                           if (!options.quiet)
                               log.print(index, std::string("  ") + written.c_str() + "\n", stdout);
                           // The pictures written stay whole; no further one starts.
                           return !interrupted();
                       });
        result.interrupted = result.texturesDone < result.textures;
    } catch (const RsString& failure) {
        // Reading or decoding stops at its next step once a request came.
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

} // namespace

int runExport(const ExportOptions& options)
{
    std::string specs;
    InputScan scan = scanGameFiles(options.files, options.recursive, nullptr, specs);
    if (!options.quiet) {
        for (const std::string& directory : scan.emptyDirectories)
            std::fprintf(stderr, "korvel-convert: no %s files in %s\n", specs.c_str(), directory.c_str());
    }
    for (const std::string& failure : scan.failures)
        std::fprintf(stderr, "korvel-convert: %s\n", failure.c_str());
    const std::vector<ExportJob> jobs = planJobs(scan.files, options);
    scan.files.clear();

    ProgressBar progress(jobs.size(), !options.quiet, true);
    OrderedLog log(progress);
    const int status = runFileBatch(
        jobs.size(), options.jobs, options.quiet, "exporting", "exported", jobs.size() > 1, progress, log,
        [&](size_t i) { return exportOne(i, jobs[i], options, progress, log); },
        [&](size_t i) { return jobs[i].path; });
    if (status == interruptedStatus)
        return status;
    return status == 0 && scan.failures.empty() ? 0 : 1;
}
