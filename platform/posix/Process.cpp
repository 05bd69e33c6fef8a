// Process settings on POSIX systems.
#include "platform/Process.h"

#include <csignal>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void keepFreedBuffers()
{
    // glibc gives freed buffers above its mmap threshold back at once;
    // keeping them is bounded by the largest files in flight.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

unsigned processId() { return static_cast<unsigned>(getpid()); }

} // namespace platform
