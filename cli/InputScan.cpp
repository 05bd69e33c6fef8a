// Folder scans for batches.
#include "cli/InputScan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "formats/Formats.h"
#include "platform/Folder.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// A name starting with a dot is hidden. An empty name, as from a path that ends in a separator,
// counts as hidden too, which also keeps name[0] from being looked at.
bool isHidden(const fs::path& path)
{
    std::string name = platform::utf8Path(path.filename());
    return name.empty() || name[0] == '.';
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal is given no end for b and would run past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, hence the casts for
               // bytes from 0x80 up.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// What a scan takes: the extensions, and the files the content checks accept.
struct Wanted {
    // Both lists are held by reference, so they must outlive this object; scanInputs keeps it only
    // for the length of its own call.
    const std::vector<std::string>& extensions;
    const std::vector<ContentCheck>& byContent;

    bool operator()(const fs::path& path) const
    {
        // The extension includes its dot. Listed extensions match in exact case and settle the
        // matter by name alone, while the content checks ignore case and can still refuse: with
        // ".txd" listed, "A.TXD" is taken only through a content check.
        std::string extension = platform::utf8Path(path.extension());
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            return true;
        // The extension is tested before accept is called, so a check that opens files runs only
        // on candidates. A refusal does not end the search, as a later check may have the same
        // extension.
        for (const ContentCheck& check : byContent)
            if (sameIgnoringCase(extension, check.extension) && check.accept(platform::utf8Path(path)))
                return true;
        return false;
    }
};

InputFile foundFile(std::string path, std::string subdirectory)
{
    InputFile file;
    file.path = std::move(path);
    file.subdirectory = std::move(subdirectory);
    return file;
}

// Follows symbolic links, so a link to a file counts as one. An entry whose type can't be found
// out counts as no file and throws nothing.
bool isRegularFile(const fs::directory_entry& entry)
{
    std::error_code error;
    return entry.is_regular_file(error);
}

void noteFailure(const fs::path& folder, const std::error_code& error, std::vector<std::string>& failures)
{
    failures.push_back("failed to read folder " + platform::utf8Path(folder) + ": " + error.message());
}

void scanFlat(const fs::path& root, const Wanted& wanted, std::vector<InputFile>& found,
              std::vector<std::string>& failures)
{
    std::error_code error;
    // The error overloads are used throughout, so a folder that can't be read ends the loop and
    // does not throw. Files found before the error are kept.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!isHidden(it->path()) && isRegularFile(*it) && wanted(it->path()))
            found.push_back(foundFile(platform::utf8Path(it->path()), std::string()));
    }
    if (error)
        noteFailure(root, error, failures);
}

// The last `depth` folder names of `folder`: the part of an entry's folder
// below the scanned root, whatever spelling the root was given in.
std::string lastFolders(const fs::path& folder, int depth)
{
    // For ../games/a/b/x.txd found under ../games, the depth is 2 and the names are "..", "games",
    // "a" and "b"; first is 4 - 2 = 2 and the result is a/b. A file directly in the root has depth
    // 0 and gives an empty tail.
    std::vector<fs::path> names(folder.begin(), folder.end());
    fs::path tail;
    // Compared before subtracting, since an unsigned difference would wrap round if there were
    // fewer names than the depth.
    size_t first = names.size() > static_cast<size_t>(depth) ? names.size() - static_cast<size_t>(depth) : 0;
    for (size_t i = first; i < names.size(); ++i)
        tail /= names[i];
    return platform::utf8Path(tail);
}

// Symbolic links to folders are not followed, so a link cycle can't make the
// scan endless. A sub-folder that can't be read is noted and skipped; the
// rest of the scan goes on.
void scanRecursive(const fs::path& root, const Wanted& wanted, std::vector<InputFile>& found,
                   std::vector<std::string>& failures)
{
    std::error_code error;
    // Files of one folder mostly come one after the other; they share the
    // tail of their folder.
    fs::path folder;
    std::string folderTail;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code typeError;
        // is_directory looks through links, so the link itself has to be ruled out separately.
        const bool directory = it->is_directory(typeError) && !it->is_symlink(typeError);
        if (isHidden(path)) {
            // Moving on with continue alone would still descend into the folder at the next
            // increment.
            if (directory)
                it.disable_recursion_pending();
            continue;
        }
        // The iterator would skip such a folder without a word.
        std::error_code accessError;
        if (directory && !platform::canEnterFolder(path, accessError)) {
            noteFailure(path, accessError, failures);
            it.disable_recursion_pending();
            continue;
        }
        if (isRegularFile(*it) && wanted(path)) {
            fs::path parent = path.parent_path();
            // The first file always computes its tail, as folder holds nothing usable until then.
            if (found.empty() || parent.native() != folder.native()) {
                folderTail = lastFolders(parent, it.depth());
                // Moved only after lastFolders has read parent.
                folder = std::move(parent);
            }
            found.push_back(foundFile(platform::utf8Path(path), folderTail));
        }
    }
    // This is an error of the walk itself, so it is put down to the root; what was found before it
    // stays.
    if (error)
        noteFailure(root, error, failures);
}

} // namespace

// Takes the paths in the order given and sorts only within each folder's files. Nothing is merged:
// a file reached through two paths is listed twice.
InputScan scanInputs(const std::vector<std::string>& paths, const std::vector<std::string>& extensions, bool recursive,
                     const std::vector<ContentCheck>& byContent)
{
    InputScan scan;
    const Wanted wanted{extensions, byContent};
    for (const std::string& path : paths) {
        std::error_code error;
        const fs::path root = platform::nativePath(path);
        // Whatever is not a folder, a missing path included, is taken as a named file with no test
        // of its extension or content.
        if (!fs::is_directory(root, error)) {
            InputFile named = foundFile(path, std::string());
            named.named = true;
            scan.files.push_back(std::move(named));
            continue;
        }
        std::vector<InputFile> found;
        // Lets a folder that gave nothing because of a failure be told from one that is really
        // empty. If an earlier path left one failure and this one adds none, 1 == 1 and the folder
        // is listed as empty.
        const size_t failuresBefore = scan.failures.size();
        if (recursive)
            scanRecursive(root, wanted, found, scan.failures);
        else
            scanFlat(root, wanted, found, scan.failures);
        if (found.empty() && scan.failures.size() == failuresBefore)
            scan.emptyDirectories.push_back(path);
        // Directory iteration has no defined order; sorting by path makes runs repeatable.
        std::sort(found.begin(), found.end(),
                  [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
        scan.files.insert(scan.files.end(), found.begin(), found.end());
    }
    return scan;
}

// A null forced means all formats. Otherwise it must point into inputFormats itself, since entries
// are matched by address and a copy would match none.
InputScan scanGameFiles(const std::vector<std::string>& paths, bool recursive, const FormatInfo* forced,
                        std::string& specs)
{
    std::vector<std::string> extensions;
    specs.clear();
    for (const FormatInfo& info : inputFormats) {
        if (forced && &info != forced)
            continue;
        extensions.push_back(info.extension);
        // The last format of the table is joined with "or", the others with commas, as in "a, b or
        // c". With one forced format, specs is still empty here and no joiner is added.
        if (!specs.empty())
            specs += &info == &inputFormats[inputFormatCount - 1] ? " or " : ", ";
        specs += info.fileSpec;
    }
    // Files of a format named with its other extension are taken when their
    // first bytes are the format's.
    std::vector<ContentCheck> byContent;
    for (const FormatInfo& info : inputFormats) {
        if ((forced && &info != forced) || !info.otherExtension)
            continue;
        // Copied so that the check, which is called after this loop has ended, carries its own
        // value.
        const InputFormat format = info.format;
        byContent.push_back({info.otherExtension, [format](const std::string& path) {
                                 return scanTakesByContent(format, path.c_str());
                             }});
    }
    return scanInputs(paths, extensions, recursive, byContent);
}

// Returns false for a missing path and for one whose type can't be read, without throwing.
bool isFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(platform::nativePath(path), error);
}

// Lists the folders that directly hold at least one picture, the root included. A folder with
// pictures only in its sub-folders is not listed, but the walk still goes down into it.
std::vector<std::string> pictureFoldersUnder(const std::string& root, std::vector<std::string>& failures)
{
    std::vector<std::string> folders;
    std::error_code error;
    const fs::path top = platform::nativePath(root);
    auto holdsPictures = [](const fs::path& folder) {
        std::error_code listError;
        for (fs::directory_iterator it(folder, listError), end; !listError && it != end; it.increment(listError))
            if (!isHidden(it->path()) && isRegularFile(*it) && isPictureFileName(platform::utf8Path(it->path().filename())))
                return true;
        return false;
    };
    // The walk below never yields its own starting folder, so the root is tested here; it keeps
    // the spelling it was given.
    if (holdsPictures(top))
        folders.push_back(root);
    fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_directory(typeError) || it->is_symlink(typeError))
            continue;
        if (isHidden(it->path())) {
            // Keeps the walk out of everything below a hidden folder, not just the folder itself.
            it.disable_recursion_pending();
            continue;
        }
        if (holdsPictures(it->path()))
            folders.push_back(platform::utf8Path(it->path()));
    }
    if (error)
        noteFailure(top, error, failures);
    // Gives planTree, which makes a failed job of each unclaimed folder, the same order on every
    // run.
    std::sort(folders.begin(), folders.end());
    return folders;
}
