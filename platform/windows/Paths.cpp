// Paths on Windows are UTF-16; the program's names are UTF-8.
#include "platform/Paths.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include "platform/windows/Wide.h"

namespace platform {

std::filesystem::path nativePath(const std::string& utf8) { return std::filesystem::path(wideText(utf8.c_str())); }

std::string utf8Path(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    return utf8Text(wide.c_str(), wide.size());
}

std::string comparablePath(const std::string& utf8)
{
    // The file system's own case mapping is that of the system's upper-case
    // table, which CharUpperBuffW applies character by character.
    std::wstring wide = wideText(utf8.c_str());
    if (!wide.empty())
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return utf8Text(wide.c_str(), wide.size());
}

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8Text(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return arguments;
}

bool wideNamesNarrowToUtf8() { return true; }

} // namespace platform
