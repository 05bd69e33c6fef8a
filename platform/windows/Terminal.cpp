// The Windows console: a handle is a terminal when it has a console mode.
#include "platform/Terminal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace platform {

namespace {

bool isConsole(DWORD which)
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

UINT previousCodePage = 0;

void restoreCodePage() { SetConsoleOutputCP(previousCodePage); }

} // namespace

bool standardOutputIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }
bool standardErrorIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

void prepareConsole()
{
    // The program writes UTF-8; the console shows it as such while the
    // program runs, and gets its own code page back at exit.
    previousCodePage = GetConsoleOutputCP();
    if (previousCodePage != 0 && previousCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreCodePage);
    // The progress bar redraws its line with an escape sequence.
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode;
    if (GetConsoleMode(error, &mode))
        SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

} // namespace platform
