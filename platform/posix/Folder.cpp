// Folder access through POSIX permissions.
#include "platform/Folder.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

bool canEnterFolder(const std::filesystem::path& folder, std::error_code& error)
{
    if (access(folder.c_str(), R_OK | X_OK) == 0)
        return true;
    error = std::error_code(errno, std::generic_category());
    return false;
}

} // namespace platform
