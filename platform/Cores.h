// The processor cores a batch may spread over.
#pragma once

namespace platform {

// The number of cores the process may run on, at least 1.
unsigned coreCount();

// Keeps the parallel loops of libraries built with OpenMP (Debian's
// libimagequant) on the calling thread: Korvel's own pool spreads the work,
// and a team of OpenMP threads per pool thread would oversubscribe the cores
// and spin while it waits. Called by each thread before it calls such a
// library; does nothing where no OpenMP runtime is loaded.
void keepLibrariesOnThisThread();

} // namespace platform
