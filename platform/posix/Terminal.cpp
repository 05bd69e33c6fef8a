// Terminals on POSIX systems take UTF-8 and escape sequences as they are.
#include "platform/Terminal.h"

#include <unistd.h>

namespace platform {

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO); }
bool standardErrorIsTerminal() { return isatty(STDERR_FILENO); }
void prepareConsole() {}

} // namespace platform
