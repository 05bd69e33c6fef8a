// Runs the files of a batch on several threads while reporting their results
// strictly in input order, each result whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "core/WorkThreads.h"

// The stop of a batch that runs to its end.
inline bool neverStop() { return false; }

// Calls work(i) for every i below count on up to `jobs` of the shared pool's
// threads (the calling thread is one of them) and report(i, result) in index order, one call at a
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
    const size_t window = static_cast<size_t>(jobs) * 4;
    std::vector<std::optional<Result>> slots(window);
    std::mutex lock;
    std::atomic<size_t> reported{0};
    bool reporting = false;

    // The files are items of the shared pool, as the textures and blocks
    // inside them are: `jobs` files at most run at once, and never more
    // threads than cores.
    WorkLimits limits;
    limits.width = jobs;
    limits.stop = [&] { return stop(); };
    limits.ready = [&](size_t i) { return i < reported.load() + window; };
    WorkThreads& pool = WorkThreads::shared();
    pool.run(count, limits, [&](size_t i) {
        Result result = work(i);
        std::unique_lock<std::mutex> guard(lock);
        // Slot i % window is free: result i - window was reported before
        // index i could start.
        slots[i % window] = std::move(result);
        if (reporting)
            return; // the reporting thread will find it
        reporting = true;
        bool moved = false;
        while (reported.load() < count && slots[reported.load() % window].has_value()) {
            const size_t index = reported.load();
            Result ready = std::move(*slots[index % window]);
            slots[index % window].reset();
            guard.unlock();
            report(index, ready);
            guard.lock();
            reported.store(index + 1);
            moved = true;
        }
        reporting = false;
        guard.unlock();
        if (moved)
            pool.wake();
    });
}
