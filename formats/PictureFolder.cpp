// Listing a folder of pictures for an import.
#include "formats/PictureFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

bool endsWithFolded(const std::string& name, const char* extension)
{
    const std::string tail(extension);
    // Without this check, a name shorter than the extension would put the start of the comparison
    // before the string's first character.
    if (name.size() < tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(), name.end() - tail.size(), [](char x, char y) {
        // std::tolower is undefined for negative values, which the bytes of a non-ASCII UTF-8 name
        // are where char is signed, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

bool isPictureFileName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // The last dot must leave exactly three characters after it and at least one before: "a.png"
    // passes with 5 - 1 = 4, while ".png" has its dot at 0 and is refused.
    if (dot == std::string::npos || dot == 0 || name.size() - dot != 4)
        return false;
    return endsWithFolded(name, ".txd") || endsWithFolded(name, ".png") || endsWithFolded(name, ".dds");
}

PictureFolder scanPictureFolder(const std::string& folder)
{
    PictureFolder found;
    std::error_code error;
    const fs::path root = platform::nativePath(folder);
    // With the error_code overloads, a folder that can't be opened or read further ends the loop
    // instead of throwing; the names found until then are kept and `failure` is set below.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = platform::utf8Path(it->path().filename());
        // Kept apart from `error`, so that an entry whose type can't be read is passed over
        // without ending the listing.
        std::error_code typeError;
        // Hidden files (".DS_Store") are nobody's pictures.
        if (name.empty() || name[0] == '.' || !it->is_regular_file(typeError))
            continue;
        if (isPictureFileName(name))
            found.files.push_back(platform::utf8Path(it->path()));
        else
            found.skipped.push_back(name);
    }
    if (error)
        found.failure = "failed to read folder " + folder + ": " + error.message();
    std::sort(found.files.begin(), found.files.end());
    std::sort(found.skipped.begin(), found.skipped.end());
    return found;
}
