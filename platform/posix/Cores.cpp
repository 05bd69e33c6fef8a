// Core count on POSIX systems: on Linux the cores of the process's affinity
// mask (taskset, cgroup cpusets), elsewhere every core the system reports.
#include "platform/Cores.h"

#include <thread>

#include <dlfcn.h>
#ifdef __linux__
#include <sched.h>
#endif

namespace platform {

unsigned coreCount()
{
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int cores = CPU_COUNT(&allowed);
        if (cores > 0)
            return static_cast<unsigned>(cores);
    }
#endif
    unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

void keepLibrariesOnThisThread()
{
    // OpenMP keeps the team size per thread: each thread sets its own. The
    // runtime is looked up rather than linked, so that Korvel needs none
    // when the library is built without it.
    using SetThreads = void (*)(int);
    static const SetThreads setThreads =
        reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    thread_local bool kept = false;
    if (setThreads && !kept)
        setThreads(1);
    kept = true;
}

} // namespace platform
