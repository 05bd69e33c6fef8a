// Text writers on runtime-library FILE handles.
#include "core/TextWriter.h"

// Both forms end in one vfprintf call, whose negative result becomes an RsString exception.
void TextFileWriter::print(const char* format, va_list arguments)
{
    if (std::vfprintf(file, format, arguments) < 0)
        throw RsString("failed to print text to file");
}

void TextFileWriter::printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    try {
        print(format, arguments);
    } catch (...) {
        // print may throw, and va_end has to run on that path too.
        va_end(arguments);
        throw;
    }
    va_end(arguments);
}

StdWriter stdOut(stdout);
StdWriter stdErr(stderr);
