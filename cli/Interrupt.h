// Ctrl-C and termination requests while korvel-convert writes files: the
// files being written are finished (or removed, on failure) and no new one
// starts, so no temporary file is left behind. A second request ends the
// process at once.
#pragma once

// Installs the handlers for SIGINT and SIGTERM, unless the signal is ignored.
void catchInterrupts();
// Whether a request came since catchInterrupts.
bool interrupted();

// The exit status of a run that was interrupted, as shells report a SIGINT.
constexpr int interruptedStatus = 130;
