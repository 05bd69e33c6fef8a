// Folder access on Windows: whether a folder can be listed is known by
// listing it.
#include "platform/Folder.h"

namespace platform {

bool canEnterFolder(const std::filesystem::path& folder, std::error_code& error)
{
    std::filesystem::directory_iterator entries(folder, error);
    return !error;
}

} // namespace platform
