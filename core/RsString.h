// RsString: the owned text type of the whole system and, at the same time, its
// one exception type. Every failure is thrown as an RsString holding a complete
// message that the user can read in the log.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>

// snprintf out of line, so that a deliberately short first attempt is not
// mistaken for a truncation fault by the compiler.
int formatText(char* buffer, size_t size, const char* format, ...);

class RsString {
public:
    RsString() noexcept : text(nullptr) {}
    RsString(const char* source) : text(nullptr) { assign(source); }
    RsString(const RsString& other) : text(nullptr) { assign(other.text); }
    RsString(RsString&& other) noexcept : text(other.text) { other.text = nullptr; }

    // printf-style construction. `initialSize` is the scratch buffer tried first;
    // a longer text is formatted a second time into a buffer of the right size.
    // The arguments are unsigned numbers (%u), texts (%s) or characters (%c).
    template <typename First, typename... Rest>
    RsString(const char* format, unsigned initialSize, First first, Rest... rest) : text(nullptr)
    {
        static_assert(sizeof...(Rest) <= 2, "messages take one to three arguments");
        if (initialSize < 2)
            initialSize = 2;
        char small[256];
        std::unique_ptr<char[]> heap;
        char* scratch = small;
        if (initialSize > sizeof small) {
            heap.reset(new char[initialSize]);
            scratch = heap.get();
        }
        // A cut text is expected here: it is formatted again at full length.
        int n = formatText(scratch, initialSize, format, first, rest...);
        if (n <= 0)
            throw RsString("failed to build String");
        if (static_cast<unsigned>(n) >= initialSize) {
            heap.reset(new char[static_cast<size_t>(n) + 1]);
            scratch = heap.get();
            formatText(scratch, static_cast<size_t>(n) + 1, format, first, rest...);
        }
        assign(scratch);
    }

    // The first `length` characters of `source`, or fewer when a NUL comes
    // first.
    static RsString fromSpan(const char* source, size_t length);

    ~RsString() { delete[] text; }

    RsString& operator=(const RsString& other)
    {
        if (this != &other)
            assign(other.text);
        return *this;
    }
    RsString& operator=(RsString&& other) noexcept
    {
        if (this != &other) {
            delete[] text;
            text = other.text;
            other.text = nullptr;
        }
        return *this;
    }
    RsString& operator=(const char* source)
    {
        assign(source);
        return *this;
    }

    // Gives the (empty) string a buffer for n characters and the NUL, to be
    // filled by the caller.
    char* allocate(unsigned n);

    const char* c_str() const noexcept { return text ? text : ""; }
    bool empty() const noexcept { return text == nullptr; }
    size_t length() const noexcept { return text ? std::strlen(text) : 0; }

    void replace(char from, char to) noexcept;

    bool operator==(const RsString& other) const noexcept { return std::strcmp(c_str(), other.c_str()) == 0; }
    bool operator!=(const RsString& other) const noexcept { return !(*this == other); }

private:
    void assign(const char* source);

    char* text;
};
