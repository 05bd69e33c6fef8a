// Core count on Windows, over every processor group.
#include "platform/Cores.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

unsigned coreCount()
{
    DWORD cores = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return cores == 0 ? 1 : static_cast<unsigned>(cores);
}

} // namespace platform
