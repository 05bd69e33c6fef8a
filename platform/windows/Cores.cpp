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

// The Windows build compiles libimagequant without OpenMP
// (tools/build-windows-deps.sh): its loops run on the calling thread already.
void keepLibrariesOnThisThread() {}

} // namespace platform
