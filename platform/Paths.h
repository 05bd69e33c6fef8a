// File names are UTF-8 throughout the program; the standard library's paths
// hold them in the system's own form (UTF-16 on Windows). These are the only
// crossings between the two.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

std::filesystem::path nativePath(const std::string& utf8);
std::string utf8Path(const std::filesystem::path& path);

// A path spelled so that two spellings are equal when the file system takes
// them for the same name: Windows file systems ignore case, so there it is
// in upper case; POSIX file systems don't, so there it is unchanged.
std::string comparablePath(const std::string& utf8);

// The program's arguments in UTF-8. On Windows `argv` holds them in the
// system's narrow code page, which can't spell every file name, so they are
// taken from the wide command line instead.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Whether a program that holds names as wide text (the window) must spell
// them in UTF-8 for the calls here, whatever the locale: on Windows, where
// they become UTF-16 at every system call. On POSIX systems a name is the
// bytes the system takes, which such programs spell in the locale's encoding.
bool wideNamesNarrowToUtf8();

} // namespace platform
