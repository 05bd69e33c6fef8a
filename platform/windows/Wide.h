// UTF-8 names to the UTF-16 the Windows API takes, and back. Only the
// Windows units include this.
#pragma once

#include <string>

namespace platform {

std::wstring wideText(const char* utf8);
std::string utf8Text(const wchar_t* wide, size_t length);

// A UTF-8 path as the Windows API takes it. Paths too long for the classic
// 260-character limit are made absolute and given the "\\?\" prefix, which
// lifts it; either slash works.
std::wstring widePath(const char* utf8);

} // namespace platform
