// RsString storage: deep copies, the caller-filled buffer and in-place replace.
#include "core/RsString.h"

#include <cstdarg>
#include <new>

// Text lives in an owned array ending in NUL, and a new array is obtained before the old one is
// deleted, so a failed allocation leaves the string unchanged. formatText returns the full length
// even of a cut text: 40 for a buffer of 32 makes the RsString constructor format again into 41
// bytes.
int formatText(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

void RsString::assign(const char* source)
{
    if (source == text && source != nullptr)
        return;
    char* copy = nullptr;
    // Empty text is stored as null, which is what empty() tests.
    if (source && *source) {
        size_t n = std::strlen(source);
        copy = new char[n + 1];
        std::memcpy(copy, source, n + 1);
    }
    delete[] text;
    text = copy;
}

char* RsString::allocate(unsigned n)
{
    char* buffer = new (std::nothrow) char[static_cast<size_t>(n) + 1];
    if (!buffer)
        throw RsString("failed to alocate %u Byte for String", 64, n);
    buffer[0] = 0;
    delete[] text;
    text = buffer;
    return text;
}

void RsString::replace(char from, char to) noexcept
{
    if (!text)
        return;
    for (char* c = text; *c; ++c)
        if (*c == from)
            *c = to;
}

RsString RsString::fromSpan(const char* source, size_t length)
{
    size_t n = 0;
    // The bound is tested first, so a null source with length 0 is not read.
    while (n < length && source[n] != 0)
        ++n;
    RsString result;
    if (n != 0) {
        result.text = new char[n + 1];
        std::memcpy(result.text, source, n);
        result.text[n] = 0;
    }
    return result;
}
