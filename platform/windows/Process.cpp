// Process settings on Windows.
#include "platform/Process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

// Writes to a closed pipe already fail here: there is no signal for them.
void ignoreBrokenPipes() {}

// The Windows heap keeps freed blocks for reuse.
void keepFreedBuffers() {}

unsigned processId() { return static_cast<unsigned>(GetCurrentProcessId()); }

} // namespace platform
