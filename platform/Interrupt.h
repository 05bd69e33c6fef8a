// Interrupt requests (Ctrl-C, a termination request): the first is noted for
// the program to stop cleanly; a second ends the process at once.
#pragma once

namespace platform {

// Starts noting requests, unless the caller chose to ignore them (Ctrl-C for
// a job started in the background stays ignored).
void catchInterrupts();
// Whether a request came since catchInterrupts (or requestInterrupt).
bool interrupted();
// Notes a request as Ctrl-C does, from any thread: the long work running
// stops at its next step (tests stop an import this way).
void requestInterrupt();
// Forgets a request noted, so that later work runs to its end (a test that
// interrupted its own work, in a process running further tests).
void forgetInterrupt();

} // namespace platform
