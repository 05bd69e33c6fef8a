// The core count follows the cores the process may run on, not the machine's.
#include <gtest/gtest.h>

#include <sched.h>

#include "platform/Cores.h"

TEST(Cores, CountFollowsTheAffinityMask)
{
    cpu_set_t previous;
    ASSERT_EQ(sched_getaffinity(0, sizeof previous, &previous), 0);
    EXPECT_EQ(platform::coreCount(), static_cast<unsigned>(CPU_COUNT(&previous)));
    int first = 0;
    while (!CPU_ISSET(first, &previous))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform::coreCount(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof previous, &previous), 0);
}
