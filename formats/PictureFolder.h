// The files import takes from a folder of pictures: those directly in it
// named ".txd", ".png" or ".dds" (any case), as one export folder holds
// them. The command line's import and the window's "Replace from a folder…"
// both list a folder through this.
#pragma once

#include <string>
#include <vector>

// The files of `folder` import takes, sorted; the other files there (hidden
// ones aside) are `skipped`, for the user to be told.
struct PictureFolder {
    std::vector<std::string> files;
    std::vector<std::string> skipped; // file names
    std::string failure;              // why the folder could not be read, or empty
};
PictureFolder scanPictureFolder(const std::string& folder);

// Whether the file name `name` is one scanPictureFolder takes.
bool isPictureFileName(const std::string& name);
