// UTF-8 and UTF-16 conversions through the Windows API.
#include "platform/windows/Wide.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

namespace platform {

std::wstring wideText(const char* utf8)
{
    const int length = static_cast<int>(std::strlen(utf8));
    if (length == 0)
        return std::wstring();
    // Bytes that are no UTF-8 become U+FFFD, so the name can't match a file
    // by accident.
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8, length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, length, wide.data(), count);
    return wide;
}

std::string utf8Text(const wchar_t* wide, size_t length)
{
    if (length == 0)
        return std::string();
    int count = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8.data(), count, nullptr, nullptr);
    return utf8;
}

std::wstring widePath(const char* utf8)
{
    std::wstring path = wideText(utf8);
    // Behind the "\\?\" prefix the system takes the path literally, '/'
    // included; no file name can hold a '/', so it can only mean a folder.
    // The file streams turn every backslash into '/', so the prefix may come
    // as "//?/" too.
    auto isSlash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 4 && isSlash(path[0]) && isSlash(path[1]) && path[2] == L'?' && isSlash(path[3])) {
        for (wchar_t& c : path) {
            if (c == L'/')
                c = L'\\';
        }
        return path;
    }
    // Short paths go as they are: the system resolves them as the user
    // wrote them, "." and ".." included.
    constexpr size_t classicLimit = 248; // folder names must leave room for an 8.3 file name
    if (path.size() < classicLimit)
        return path;
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return path;
    full.resize(written);
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace platform
