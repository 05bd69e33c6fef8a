// The bytes the allocator holds for the program, for tests that bound what a
// reader keeps. 0 where the allocator does not tell.
#pragma once

#include <cstddef>

namespace korvel_test {

size_t heapBytesInUse();

} // namespace korvel_test
