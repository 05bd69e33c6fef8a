// The terminal the program's standard handles may be attached to.
#pragma once

namespace platform {

bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

// Makes the console show the program's UTF-8 output as such, and take the
// escape sequences the progress bar draws with. Nothing to do where
// terminals already do.
void prepareConsole();

} // namespace platform
