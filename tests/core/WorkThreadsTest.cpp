// The worker pool: every item once, work nested three deep (files, textures,
// rows) on a small pool without deadlock and without more items running at
// once than the pool has threads, widths held, and a failure that stops the
// batch and reaches its caller as a loop in order would meet it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/WorkThreads.h"

namespace {

// Counts the items running at once and the most seen.
struct Concurrency {
    std::atomic<unsigned> now{0}, most{0};
    void enter()
    {
        const unsigned n = ++now;
        for (unsigned seen = most.load(); n > seen && !most.compare_exchange_weak(seen, n);) {
        }
    }
    void leave() { --now; }
};

TEST(WorkThreads, NestedWorkRunsEveryItemOnceOnThePoolsThreadsAlone)
{
    for (unsigned workers : {0u, 1u, 3u}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        WorkThreads pool(workers);
        constexpr size_t files = 6, textures = 5, rows = 40;
        std::vector<std::atomic<unsigned>> runs(files * textures * rows);
        Concurrency leaves;
        std::mutex idsLock;
        std::set<std::thread::id> ids;
        WorkLimits filesAtOnce;
        filesAtOnce.width = 2;
        pool.run(files, filesAtOnce, [&](size_t f) {
            pool.run(textures, [&](size_t t) {
                pool.run(rows, [&](size_t r) {
                    leaves.enter();
                    {
                        std::lock_guard<std::mutex> hold(idsLock);
                        ids.insert(std::this_thread::get_id());
                    }
                    // Long enough for the other threads to take items.
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    // The first leaf waits for another thread to run one,
                    // so that the sharing is seen however quickly a sleep
                    // returns (under wine, 100 microseconds may be none)
                    // and however late the workers wake; a pool that never
                    // shares fails after the bound.
                    if (workers > 0 && f == 0 && t == 0 && r == 0) {
                        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                        for (;;) {
                            {
                                std::lock_guard<std::mutex> hold(idsLock);
                                if (ids.size() > 1)
                                    break;
                            }
                            if (std::chrono::steady_clock::now() > bound)
                                break;
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        }
                    }
                    ++runs[(f * textures + t) * rows + r];
                    leaves.leave();
                });
            });
        });
        for (const auto& count : runs)
            ASSERT_EQ(count.load(), 1u);
        EXPECT_LE(leaves.most.load(), pool.threadCount());
        EXPECT_LE(ids.size(), pool.threadCount());
        if (workers > 0) {
            EXPECT_GT(ids.size(), 1u); // the work was shared
        }
    }
}

TEST(WorkThreads, AWidthBoundsTheItemsOfABatchRunningAtOnce)
{
    WorkThreads pool(5);
    for (unsigned width : {1u, 2u, 4u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        Concurrency items;
        WorkLimits limits;
        limits.width = width;
        pool.run(60, limits, [&](size_t) {
            items.enter();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            items.leave();
        });
        EXPECT_LE(items.most.load(), width);
    }
}

TEST(WorkThreads, AFailureStartsNoFurtherItemAndTheFirstInOrderReachesTheCaller)
{
    WorkThreads pool(3);
    std::atomic<size_t> started{0};
    try {
        pool.run(10000, [&](size_t i) {
            ++started;
            // Items after the failing ones take a while, so that even a
            // thread held up for a long time on a busy machine between
            // starting item 51 and its throw leaves most of them unstarted.
            if (i > 51)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // A failure inside nested work travels up through both levels.
            // Item 51 fails first in time, item 50 first in order: the
            // message is the one a loop in order gives.
            pool.run(4, [&](size_t j) {
                if (i == 50 && j == 2) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    throw std::runtime_error("item 50");
                }
                if (i == 51 && j == 0)
                    throw std::runtime_error("item 51");
            });
        });
        FAIL() << "no failure came";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "item 50");
    }
    EXPECT_LT(started.load(), 10000u);
    // The pool goes on working after a failure.
    std::atomic<size_t> done{0};
    pool.run(100, [&](size_t) { ++done; });
    EXPECT_EQ(done.load(), 100u);
}

TEST(WorkThreads, ItemsNotReadyWaitForAWake)
{
    // Item i may start once i - 3 is done: a window of 3, as the batch
    // runner holds the files finished and not yet reported.
    WorkThreads pool(4);
    std::atomic<size_t> done{0};
    std::atomic<size_t> mostAhead{0};
    std::atomic<size_t> started{0};
    WorkLimits limits;
    limits.ready = [&](size_t i) { return i < done.load() + 3; };
    std::mutex order;
    std::vector<bool> finished(200);
    pool.run(200, limits, [&](size_t i) {
        const size_t ahead = ++started - done.load();
        for (size_t seen = mostAhead.load(); ahead > seen && !mostAhead.compare_exchange_weak(seen, ahead);) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        {
            // `done` counts the items finished in order, as reports do.
            std::lock_guard<std::mutex> hold(order);
            finished[i] = true;
            size_t d = done.load();
            while (d < finished.size() && finished[d])
                ++d;
            done.store(d);
        }
        pool.wake();
    });
    EXPECT_EQ(done.load(), 200u);
    EXPECT_LE(mostAhead.load(), 3u);
}

} // namespace

// A stop that comes while no item may start (an interrupt request while the
// next file waits for its turn) ends the batch at the next wake. The caller
// used to sleep on: the batch learned of the stop only in the look for an
// item to start, and a caller that found none went back to sleep without
// looking whether its batch was over.
TEST(WorkThreads, AStopWhileNoItemMayStartEndsTheBatchAtTheNextWake)
{
    WorkThreads pool(1);
    std::atomic<bool> stop{false};
    std::atomic<bool> firstDone{false};
    WorkLimits limits;
    limits.stop = [&] { return stop.load(); };
    limits.ready = [&](size_t i) { return i < 1; }; // only item 0 may ever start
    std::thread interrupter([&] {
        while (!firstDone)
            std::this_thread::yield();
        // Long enough for both of the pool's threads to have gone to sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop = true;
        pool.wake();
    });
    unsigned ran = 0;
    pool.run(4, limits, [&](size_t) {
        ++ran;
        firstDone = true;
    });
    interrupter.join();
    EXPECT_EQ(ran, 1u);
}
