// Expanding the PATH arguments of a batch into the list of input files, the
// way the window scans a folder: plain files with one of the wanted
// extensions, hidden files (and, when recursive, hidden folders) left out,
// sorted so that every run sees the same order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/TreeMirror.h"
#include "formats/PictureFolder.h"

struct FormatInfo;

// A file of the batch: its subdirectory is its folder relative to the
// scanned folder it was found in ("" for files named directly and for files
// at a scan's top level), mirrored under an output folder.
struct InputFile : TreeFile {
    bool named = false; // named as a PATH, not found in a folder
};

struct InputScan {
    std::vector<InputFile> files;
    // Folders named on the command line in which nothing matched.
    std::vector<std::string> emptyDirectories;
    // Folders that could not be read, each with the reason: their files are
    // missing from the batch, which is a failure.
    std::vector<std::string> failures;
};

// Files with an extension of some other kind that a scan takes after a look
// inside: `extension` is compared without case, `accept` reads the file.
struct ContentCheck {
    std::string extension;
    std::function<bool(const std::string& path)> accept;
};

// Every PATH that is a folder stands for its files with one of `extensions`
// (".tex" etc., compared exactly) and those that one of `byContent` accepts,
// recursively when asked; any other PATH is taken as a file whatever its
// name, so that a missing file fails when it is converted, with the reader's
// message.
InputScan scanInputs(const std::vector<std::string>& paths, const std::vector<std::string>& extensions, bool recursive,
                     const std::vector<ContentCheck>& byContent = {});

// What convert takes: every PATH that is a folder stands for its game files
// (its files with a format's extension, and those with a format's other
// extension whose first bytes are the format's), only `forced`'s when not
// null. `specs` receives their patterns for messages: "*.nft, *.tex or
// *.chk".
InputScan scanGameFiles(const std::vector<std::string>& paths, bool recursive, const FormatInfo* forced,
                        std::string& specs);

// Whether `path` names a folder.
bool isFolder(const std::string& path);

// The folders below `root` (itself included, hidden ones left out) that
// directly hold files scanPictureFolder takes, sorted: the picture folders
// of a tree export wrote.
std::vector<std::string> pictureFoldersUnder(const std::string& root, std::vector<std::string>& failures);
