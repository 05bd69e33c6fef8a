// Core count from the standard library, which asks the system.
#include "platform/Cores.h"

#include <thread>

namespace platform {

unsigned coreCount()
{
    unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

} // namespace platform
