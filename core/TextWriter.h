// printf-style text output to a runtime-library FILE, and the two writers on
// standard output and standard error.
#pragma once

#include <cstdarg>

#include "core/FileStream.h"

class TextWriter {
public:
    virtual void print(const char* format, va_list arguments) = 0;

protected:
    ~TextWriter() = default;
};

class TextFileWriter : public RsFileStream, public TextWriter {
public:
    using RsFileStream::RsFileStream;
    void print(const char* format, va_list arguments) override;
    // Convenience form of print with the arguments inline.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

class StdWriter : public TextFileWriter {
public:
    explicit StdWriter(FILE* handle) : TextFileWriter(handle) {}
};

extern StdWriter stdOut;
extern StdWriter stdErr;
