// Runs the files of a batch on several threads while reporting their results
// strictly in input order, each result whole.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// The stop of a batch that runs to its end.
inline bool neverStop() { return false; }

// Calls work(i) for every i below count on up to `jobs` threads (the calling
// thread is one of them) and report(i, result) in index order, one call at a
// time. The thread that finishes the result next in line reports it and every
// result after it that is ready, so no thread sits waiting to be woken for
// each file. A file may start only while fewer than jobs × 4 finished results
// wait for their turn, so the memory in use is that of the files being
// converted plus a small, fixed number of results, whatever the number of
// files. Once stop() is true no further file starts; every file started is
// still reported. Neither work nor report may throw.
template <class Result, class Work, class Report, class Stop = bool (*)()>
void runInOrder(size_t count, unsigned jobs, Work work, Report report, Stop stop = neverStop)
{
    if (jobs <= 1 || count <= 1) {
        for (size_t i = 0; i < count && !stop(); ++i) {
            Result result = work(i);
            report(i, result);
        }
        return;
    }
    unsigned threadCount = static_cast<unsigned>(std::min<size_t>(jobs, count));
    const size_t window = static_cast<size_t>(threadCount) * 4;
    std::vector<std::optional<Result>> slots(window);
    std::mutex lock;
    std::condition_variable windowMoved;
    size_t next = 0;
    size_t reported = 0;
    bool reporting = false;

    auto worker = [&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            windowMoved.wait(guard, [&] { return next >= count || stop() || next < reported + window; });
            if (next >= count || stop())
                return;
            size_t i = next++;
            guard.unlock();
            Result result = work(i);
            guard.lock();
            // Slot i % window is free: result i - window was reported before
            // index i could be taken.
            slots[i % window] = std::move(result);
            if (reporting)
                continue; // the reporting thread will find it
            reporting = true;
            bool moved = false;
            while (reported < count && slots[reported % window].has_value()) {
                const size_t index = reported;
                Result ready = std::move(*slots[index % window]);
                slots[index % window].reset();
                guard.unlock();
                report(index, ready);
                guard.lock();
                ++reported;
                moved = true;
            }
            reporting = false;
            if (moved)
                windowMoved.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(threadCount - 1);
    for (unsigned t = 1; t < threadCount; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // the system gives no more threads: those running do the work
        }
    }
    worker();
    for (std::thread& thread : threads)
        thread.join();
}
