// Paths on POSIX systems are bytes; the program's UTF-8 names are used as
// they are.
#include "platform/Paths.h"

namespace platform {

std::filesystem::path nativePath(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string utf8Path(const std::filesystem::path& path) { return path.string(); }

std::string comparablePath(const std::string& utf8) { return utf8; }

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool wideNamesNarrowToUtf8() { return false; }

} // namespace platform
