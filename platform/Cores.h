// The processor cores a batch may spread over.
#pragma once

namespace platform {

// The number of cores the process may run on, at least 1.
unsigned coreCount();

} // namespace platform
