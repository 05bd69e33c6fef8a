// Interrupt requests are SIGINT and SIGTERM, noted by a signal handler.
#include "platform/Interrupt.h"

#include <atomic>
#include <initializer_list>
#include <signal.h>

namespace platform {

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free atomics");

extern "C" void noteRequest(int) { requested.store(true); }

} // namespace

void catchInterrupts()
{
    struct sigaction action = {};
    action.sa_handler = noteRequest;
    sigemptyset(&action.sa_mask);
    // The handler gives way to the default one after the first request.
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction previous;
        sigaction(signal, &action, &previous);
        if (previous.sa_handler == SIG_IGN)
            sigaction(signal, &previous, nullptr);
    }
}

bool interrupted() { return requested.load(); }

void requestInterrupt() { requested.store(true); }

void forgetInterrupt() { requested.store(false); }

} // namespace platform
