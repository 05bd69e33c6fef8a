// The batch loop export and import share for several game files: each file
// on the pool, its line ("exporting file: PATH [done]" or "[failed]" with the
// reason) in input order, the progress bar by files and textures, and at the
// end the interruption or the list of files that failed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Interrupt.h"
#include "cli/OrderedRunner.h"
#include "cli/Progress.h"

// What one file of a batch came to.
struct FileOutcome {
    bool failed = false;
    bool interrupted = false; // stopped by a request; what it wrote is whole
    std::string message;
    bool started = false; // its textures were counted
    size_t textures = 0;
    size_t texturesDone = 0;
};

// Runs work(i) (returning a FileOutcome) for the `count` files, `jobs` at
// once, and prints "<verb> file: pathOf(i) [done]" (unless quiet) or
// "[failed]" with the message as each is reported. Returns the exit status:
// interruptedStatus after a request, with a line naming how many files were
// not <pastVerb>; otherwise 1 when a file failed (listed at the end when
// `listFailures`), else 0.
template <class Work, class PathOf>
int runFileBatch(size_t count, unsigned jobs, bool quiet, const char* verb, const char* pastVerb, bool listFailures,
                 ProgressBar& progress, OrderedLog& log, Work work, PathOf pathOf)
{
    std::vector<std::string> failed;
    size_t reported = 0;
    bool stopped = false;
    catchInterrupts();
    runInOrder<FileOutcome>(
        count, jobs, work,
        [&](size_t i, const FileOutcome& outcome) {
            const std::string line = std::string(verb) + " file: " + pathOf(i);
            if (outcome.failed) {
                failed.push_back(pathOf(i));
                log.print(i, line + " [failed]\n" + outcome.message + "\n", stdout);
            } else if (outcome.interrupted) {
                stopped = true;
            } else if (!quiet) {
                log.print(i, line + " [done]\n", stdout);
            }
            log.finish(i);
            progress.advance(outcome.started, outcome.textures, outcome.texturesDone, !outcome.interrupted);
            if (!outcome.interrupted)
                ++reported;
        },
        interrupted);
    if (stopped || reported < count) {
        std::fprintf(stderr, "korvel-convert: interrupted: %zu of %zu files not %s\n", count - reported, count,
                     pastVerb);
        return interruptedStatus;
    }
    if (listFailures && !failed.empty()) {
        std::string list = "korvel-convert: " + std::to_string(failed.size()) + " of " + std::to_string(count) +
                           " files failed:\n";
        for (const std::string& path : failed)
            list += "  " + path + "\n";
        progress.print(list, stderr);
    }
    return failed.empty() ? 0 : 1;
}
