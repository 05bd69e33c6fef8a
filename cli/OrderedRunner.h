// Runs the files of a batch on several threads while reporting their results
// on the calling thread strictly in input order, each result whole.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Calls work(i) for every i below count on up to `jobs` threads and
// report(i, result) on the calling thread in index order. A file may start
// only while fewer than jobs × 4 finished results wait for their turn, so
// the memory in use is that of the files being converted plus a small,
// fixed number of results, whatever the number of files. Neither work nor
// report may throw.
template <class Result, class Work, class Report>
void runInOrder(size_t count, unsigned jobs, Work work, Report report)
{
    if (jobs <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) {
            Result result = work(i);
            report(i, result);
        }
        return;
    }
    unsigned threadCount = static_cast<unsigned>(std::min<size_t>(jobs, count));
    const size_t window = static_cast<size_t>(threadCount) * 4;
    std::vector<std::optional<Result>> slots(window);
    std::mutex lock;
    std::condition_variable workAllowed;
    std::condition_variable resultReady;
    size_t next = 0;
    size_t reported = 0;

    auto worker = [&] {
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> guard(lock);
                workAllowed.wait(guard, [&] { return next >= count || next < reported + window; });
                if (next >= count)
                    return;
                i = next++;
            }
            Result result = work(i);
            {
                std::lock_guard<std::mutex> guard(lock);
                // Slot i % window is free: result i - window was reported
                // before index i could be taken.
                slots[i % window] = std::move(result);
            }
            resultReady.notify_one();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back(worker);

    for (size_t i = 0; i < count; ++i) {
        Result result;
        {
            std::unique_lock<std::mutex> guard(lock);
            resultReady.wait(guard, [&] { return slots[i % window].has_value(); });
            result = std::move(*slots[i % window]);
            slots[i % window].reset();
            ++reported;
        }
        workAllowed.notify_all();
        report(i, result);
    }
    for (std::thread& thread : threads)
        thread.join();
}
