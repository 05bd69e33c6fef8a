#include "core/WorkThreads.h"

#include <system_error>
#include <thread>
#include <vector>

void runOnThreads(unsigned count, const std::function<void()>& work)
{
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < count; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: those started, and this one, do the rest
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}
