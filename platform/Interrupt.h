// Interrupt requests (Ctrl-C, a termination request): the first is noted for
// the program to stop cleanly; a second ends the process at once.
#pragma once

namespace platform {

// Starts noting requests, unless the caller chose to ignore them (Ctrl-C for
// a job started in the background stays ignored).
void catchInterrupts();
// Whether a request came since catchInterrupts.
bool interrupted();

} // namespace platform
