// glibc reports its heap through mallinfo2.
#include "tests/support/HeapUse.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace korvel_test {

size_t heapBytesInUse()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

} // namespace korvel_test
