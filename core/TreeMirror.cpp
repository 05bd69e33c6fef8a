// The one mirroring rule of the batches, and path spellings to compare.
#include "core/TreeMirror.h"

#include <algorithm>
#include <system_error>

#include "platform/Paths.h"

namespace fs = std::filesystem;

std::string mirroredFolder(const std::string& root, const TreeFile& file)
{
    // Joining an empty subdirectory would leave a trailing separator on the path, so the root is
    // returned just as given.
    if (file.subdirectory.empty())
        return root;
    return platform::utf8Path(platform::nativePath(root) / platform::nativePath(file.subdirectory));
}

std::string mirroredPath(const std::string& root, const TreeFile& file)
{
    // Only the last name of `file.path` is used; the folder comes from `subdirectory` alone. With
    // root "out", subdirectory "a" and path "in/a/X.TXD" the result is "out/a/X.TXD".
    return platform::utf8Path(platform::nativePath(mirroredFolder(root, file)) /
                              platform::nativePath(file.path).filename());
}

void placeUnderCommonFolder(std::vector<TreeFile>& files)
{
    if (files.empty())
        return;
    std::error_code error;
    // On failure this gives an empty path instead of throwing, and relative names then stay
    // relative.
    const fs::path cwd = fs::current_path(error);
    // Each file's folder as names below its drive, and the drive apart.
    std::vector<std::vector<fs::path>> folders;
    std::vector<std::string> roots;
    for (const TreeFile& file : files) {
        fs::path path = platform::nativePath(file.path);
        // Works on the text alone: "." and ".." are resolved without touching the disk, and links
        // are not followed.
        path = (path.is_absolute() ? path : cwd / path).lexically_normal();
        const fs::path parent = path.parent_path();
        roots.push_back(platform::comparablePath(platform::utf8Path(parent.root_path())));
        const fs::path below = parent.relative_path();
        folders.emplace_back();
        for (const fs::path& name : below)
            if (!name.empty())
                folders.back().push_back(name);
    }
    // Starts as the first file's whole folder and can only shrink. For /g/PS2/A.TXD and
    // /g/PSP/A.TXD it goes from 2 to 1, leaving "PS2" and "PSP"; a single file keeps it whole and
    // gets "".
    size_t common = folders[0].size();
    const bool oneRoot = std::all_of(roots.begin(), roots.end(), [&](const std::string& r) { return r == roots[0]; });
    if (!oneRoot)
        common = 0;
    for (size_t i = 1; i < folders.size() && common > 0; ++i) {
        size_t same = 0;
        // Whole names are compared, so "PS2" and "PS20" share nothing. The comparable form serves
        // only this test; the subdirectory keeps the file's own spelling.
        while (same < common && same < folders[i].size() &&
               platform::comparablePath(platform::utf8Path(folders[i][same])) ==
                   platform::comparablePath(platform::utf8Path(folders[0][same])))
            ++same;
        common = same;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        fs::path below;
        for (size_t n = common; n < folders[i].size(); ++n)
            below /= folders[i][n];
        files[i].subdirectory = platform::utf8Path(below);
    }
}

PathSpeller::PathSpeller()
{
    std::error_code error;
    cwd = fs::current_path(error);
}

std::string PathSpeller::spell(const fs::path& path) const
{
    fs::path normal = (path.is_absolute() ? path : cwd / path).lexically_normal();
    // "game/" is the folder "game".
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return platform::comparablePath(platform::utf8Path(normal));
}

std::string PathSpeller::spellPath(const std::string& path)
{
    const fs::path native = platform::nativePath(path);
    return spellIn(platform::utf8Path(native.parent_path()), platform::utf8Path(native.filename()));
}

std::string PathSpeller::spellIn(const std::string& folder, const std::string& name)
{
    // "." and ".." are no entries of their own: normalising removes them.
    if (name.empty() || name == "." || name == "..")
        return spell(platform::nativePath(folder) / platform::nativePath(name));
    // `spelled` is needed for the first call: a bare file name has an empty folder, which would
    // match the initial `lastFolder` before any spelling exists.
    if (folder != lastFolder || !spelled) {
        lastFolder = folder;
        lastSpelling = spell(folder.empty() ? fs::path(".") : platform::nativePath(folder));
        // A root folder's spelling can end with the slash already; a second one would make equal
        // paths differ.
        if (lastSpelling.empty() || lastSpelling.back() != '/')
            lastSpelling += '/';
        spelled = true;
    }
    return lastSpelling + platform::comparablePath(name);
}
