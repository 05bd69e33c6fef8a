// Interrupt requests on Windows come as console control events (Ctrl-C,
// Ctrl-Break, the console window closing) to a handler thread.
#include "platform/Interrupt.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> requested{false};

BOOL WINAPI noteRequest(DWORD event)
{
    // A second request goes to the default handler, which ends the process.
    if (requested.exchange(true))
        return FALSE;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process once this returns: the files being
        // written get the few seconds it allows to finish.
        Sleep(4000);
        return FALSE;
    }
    return TRUE;
}

} // namespace

void catchInterrupts() { SetConsoleCtrlHandler(noteRequest, TRUE); }

bool interrupted() { return requested.load(); }

void requestInterrupt() { requested.store(true); }

void forgetInterrupt() { requested.store(false); }

} // namespace platform
