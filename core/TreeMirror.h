// Where the files of a batch go in a tree that mirrors the inputs' own: one
// rule for the TXD files convert writes under an output folder, the picture
// folders export writes and the picture folders import reads back, so that
// a tree written by one command is found again by the others.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A file of a batch and its place in the tree it came from.
struct TreeFile {
    std::string path; // as found or given, UTF-8
    // Its folder relative to the tree's root: the folder a scan started in,
    // or for files named one by one the folder they share (see
    // placeUnderCommonFolder); "" at the top.
    std::string subdirectory;
};

// The folder of the tree at `root` that mirrors the folder of `file`:
// "root/subdirectory". Convert writes a file's TXD there.
std::string mirroredFolder(const std::string& root, const TreeFile& file);
// The path of the tree at `root` that mirrors `file` itself:
// "root/subdirectory/NAME", NAME being the file's name with its extension.
// Export writes a game file's pictures into that folder, import takes them
// from there, and a whole-tree import writes the new game file there.
std::string mirroredPath(const std::string& root, const TreeFile& file);

// Gives files named one by one the subdirectory of their folder below the
// deepest folder they all lie in (relative paths taken from the current
// folder), so that "PS2/GLOBAL.TXD" and "PSP/GLOBAL.TXD" keep apart and
// files of one folder sit side by side. Files on different drives share no
// folder: each keeps its whole folder below its drive.
void placeUnderCommonFolder(std::vector<TreeFile>& files);

// Absolute, normalised spellings of paths, in the case the file system
// compares names in, so that two spellings of one file compare equal: what
// tells that a file is named twice, or that two inputs would write one
// output. The files of a folder come one after the other and share their
// folder's spelling, which is worked out once.
class PathSpeller {
public:
    // Relative paths are taken from the current folder, asked for once.
    PathSpeller();

    std::string spell(const std::filesystem::path& path) const;
    // The spelling of `path` (UTF-8), its folder's spelling reused from the
    // previous call when it is the same.
    std::string spellPath(const std::string& path);

private:
    // The spelling of the entry `name` in `folder`.
    std::string spellIn(const std::string& folder, const std::string& name);

    std::filesystem::path cwd;
    std::string lastFolder;
    std::string lastSpelling; // ends with '/'
    bool spelled = false;
};
