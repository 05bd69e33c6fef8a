// Ctrl-C and termination requests while korvel-convert writes files: the
// files being written are finished (or removed, on failure) and no new one
// starts, so no temporary file is left behind. A second request ends the
// process at once.
#pragma once

#include "platform/Interrupt.h"

using platform::catchInterrupts;
using platform::interrupted;

// The exit status of a run that was interrupted, as shells report a SIGINT.
constexpr int interruptedStatus = 130;
