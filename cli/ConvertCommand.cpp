// convert: the window's batch from the command line, with format detection,
// recursive scans, an output folder and parallel conversion.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "cli/Commands.h"
#include "cli/InputScan.h"
#include "cli/Interrupt.h"
#include "cli/OrderedRunner.h"
#include "cli/Progress.h"
#include "core/FileStream.h"
#include "formats/Formats.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

struct ConvertJob {
    std::string path;
    std::string outputDirectory;
    // Set when an earlier input already writes the same TXD file: converting
    // both would leave whichever finished last, different from run to run.
    std::string clashesWith;
};

struct ConvertResult {
    bool failed = false;
    std::string message;
    std::vector<RsString> notices; // what the reader wants the user told
};

std::string directoryOf(const std::string& path)
{
    fs::path parent = platform::nativePath(path).parent_path();
    return parent.empty() ? std::string(".") : platform::utf8Path(parent);
}

void makeDirectory(const std::string& directory)
{
    // The files of a folder come one after the other: each thread remembers
    // the folder it saw last and does not look for it again.
    thread_local std::string lastMade;
    if (directory == lastMade)
        return;
    std::error_code error;
    const fs::path folder = platform::nativePath(directory);
    if (!fs::is_directory(folder, error)) {
        fs::create_directories(folder, error);
        // Another thread may have created it meanwhile; only its absence counts.
        if (!fs::is_directory(folder, error))
            throw RsString("failed to create directory %s", 128, directory.c_str());
    }
    lastMade = directory;
}

} // namespace

TxdOutputOptions txdOutputOf(const TxdChoices& choices)
{
    TxdOutputOptions output;
    // The command line admits only the table's names.
    output.target = choices.target.empty() ? nullptr : txdTargetByName(choices.target.c_str());
    if (!choices.compress.empty())
        output.compression = txdCompressionByName(choices.compress.c_str()).value_or(TxdCompression::none);
    output.mipmaps = choices.mipmaps;
    output.keepPalettes = choices.keepPalettes;
    return output;
}

namespace {

ConvertResult convertOne(const ConvertJob& job, const ConvertOptions& options, const InputFormat* forced)
{
    ConvertResult result;
    try {
        if (!job.clashesWith.empty())
            throw RsString("not converted: its TXD file would replace the one written for %s", 128,
                           job.clashesWith.c_str());
        // One open serves detection and conversion.
        RsString baseName;
        RsFileInStream file(baseName, inputPathOf(job.path.c_str()));
        InputFormat format = forced ? *forced : inputFormatOf(file, job.path.c_str());
        if (!options.outputDirectory.empty())
            makeDirectory(job.outputDirectory);
        // Folder names go to the file system byte for byte, whatever the
        // locale.
        ReadOptions read;
        read.diffuseOnly = options.diffuseOnly;
        read.manhunt2Platform = mh2PlatformByCommandName(options.platform.c_str());
        result.notices = convertToTxd(format, file, baseName, job.outputDirectory.c_str(), read, job.path.c_str(),
                                      txdOutputOf(options.txd));
    } catch (const RsString& failure) {
        result.failed = true;
        result.message = failure.c_str();
    } catch (...) {
        result.failed = true;
        result.message = "unexpected error";
    }
    return result;
}

std::vector<ConvertJob> planJobs(const std::vector<InputFile>& files, const ConvertOptions& options)
{
    std::vector<ConvertJob> jobs;
    jobs.reserve(files.size());
    std::set<std::string> inputs;
    std::map<std::string, size_t> outputs; // output key -> job that writes it
    PathSpeller inputSpeller;
    PathSpeller outputSpeller = inputSpeller;
    for (const InputFile& file : files) {
        // The same file named twice (a folder and a file in it) converts once.
        if (!inputs.insert(inputSpeller.spellPath(file.path)).second)
            continue;
        ConvertJob job;
        job.path = file.path;
        if (options.outputDirectory.empty())
            job.outputDirectory = directoryOf(file.path);
        else
            job.outputDirectory = mirroredFolder(options.outputDirectory, file);
        // Where the TXD lands: named after the base name of the path as the
        // file streams take it.
        const std::string target =
            txdPathFor(job.outputDirectory.c_str(), baseNameOf(inputPathOf(file.path.c_str()).c_str()), file.path.c_str())
                .c_str();
        auto placed = outputs.emplace(outputSpeller.spellPath(target), jobs.size());
        if (!placed.second)
            job.clashesWith = jobs[placed.first->second].path;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

} // namespace

int runConvert(const ConvertOptions& options)
{
    // The command line admits only the table's names.
    const FormatInfo* forced = options.format.empty() ? nullptr : formatByCommandName(options.format.c_str());
    std::string specs;
    InputScan scan = scanGameFiles(options.paths, options.recursive, forced, specs);
    if (!options.quiet) {
        for (const std::string& directory : scan.emptyDirectories)
            std::fprintf(stderr, "korvel-convert: no %s files in %s\n", specs.c_str(), directory.c_str());
    }
    // Always shown, as every failure is.
    for (const std::string& failure : scan.failures)
        std::fprintf(stderr, "korvel-convert: %s\n", failure.c_str());
    std::vector<ConvertJob> jobs = planJobs(scan.files, options);
    scan.files.clear();
    scan.files.shrink_to_fit();

    ProgressBar progress(jobs.size(), !options.quiet);
    bool anyFailed = !scan.failures.empty();
    size_t reported = 0;
    catchInterrupts();
    runInOrder<ConvertResult>(
        jobs.size(), options.jobs,
        [&](size_t i) { return convertOne(jobs[i], options, forced ? &forced->format : nullptr); },
        [&](size_t i, const ConvertResult& result) {
            anyFailed = anyFailed || result.failed;
            for (const RsString& notice : result.notices)
                progress.print("korvel-convert: " + jobs[i].path + ": " + notice.c_str() + "\n", stderr);
            if (!result.failed && !options.quiet) {
                progress.print("converting file: " + jobs[i].path + " [done]\n", stdout);
            } else if (result.failed) {
                progress.print("converting file: " + jobs[i].path + " [failed]\n" + result.message + "\n", stdout);
            }
            progress.advance();
            ++reported;
        },
        interrupted);
    // A file the request stopped while it was being written failed with it.
    if (reported < jobs.size() || (anyFailed && interrupted())) {
        std::fprintf(stderr, "korvel-convert: interrupted: %zu of %zu files not converted\n", jobs.size() - reported,
                     jobs.size());
        return interruptedStatus;
    }
    return anyFailed ? 1 : 0;
}
