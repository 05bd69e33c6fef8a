// The batch runner: results reported once each, in input order, one report
// at a time, with a bounded number of finished results waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "cli/OrderedRunner.h"

namespace {

// Drives runInOrder with a work callback, a report callback and, in the second test, a stop
// predicate, then checks what the callbacks recorded. Work may run on several threads at once, so
// it changes nothing but atomics. The order vector has no lock: it relies on reports coming one at
// a time and is checked after runInOrder has returned.
TEST(OrderedRunner, ReportsEveryResultOnceInOrderWhateverTheFinishingOrder)
{
    for (unsigned jobs : {1u, 2u, 3u, 8u}) {
        for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(300)}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs) + ", files " + std::to_string(count));
            // Work takes random, short times so that files finish out of order.
            std::vector<unsigned> delays(count);
            // Seeding from count and jobs gives each combination its own delays, yet the same ones
            // in every run: 300 files with 2 jobs seed 9302.
            std::mt19937 random(static_cast<unsigned>(count * 31 + jobs));
            for (unsigned& delay : delays)
                delay = random() % 200;

            std::atomic<int> reporters{0};
            std::atomic<size_t> started{0};
            std::vector<size_t> order;
            size_t mostAhead = 0; // files started beyond the last one reported
            bool overlapped = false;
            runInOrder<size_t>(
                count, jobs,
                [&](size_t i) {
                    started.fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::microseconds(delays[i]));
                    // Ties the result to its index, so a report handed another file's result shows
                    // up: file 3 must bring 21.
                    return i * 7;
                },
                [&](size_t i, const size_t& result) {
                    // fetch_add returns the value before the addition, so anything but 0 means
                    // another report is still between here and the fetch_sub.
                    if (reporters.fetch_add(1) != 0)
                        overlapped = true;
                    EXPECT_EQ(result, i * 7);
                    order.push_back(i);
                    // The current file is already in order and each reported file has started, so
                    // the unsigned subtraction can't wrap. With 12 started and 5 reported, the
                    // lead is 7.
                    mostAhead = std::max(mostAhead, started.load() - order.size());
                    reporters.fetch_sub(1);
                });
            EXPECT_FALSE(overlapped);
            ASSERT_EQ(order.size(), count);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(order[i], i);
            // jobs × 4 results may wait, plus the files being worked on.
            EXPECT_LE(mostAhead, size_t(jobs) * 5);
        }
    }
}

TEST(OrderedRunner, AStopStartsNoFurtherFileAndReportsEveryFileStarted)
{
    for (unsigned jobs : {1u, 2u, 4u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        std::atomic<bool> stop{false};
        std::atomic<size_t> started{0};
        std::vector<size_t> order;
        runInOrder<size_t>(
            1000, jobs,
            [&](size_t i) {
                started.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                return i;
            },
            [&](size_t i, const size_t&) {
                order.push_back(i);
                // Raised from inside the 20th report, while other workers may have files in hand;
                // those still get reported, so order can grow past 20.
                if (order.size() == 20)
                    stop = true;
            },
            [&] { return stop.load(); });
        ASSERT_GE(order.size(), 20u);
        EXPECT_LT(order.size(), 1000u);
        // Equal counts show that no started file was dropped when the stop came.
        EXPECT_EQ(order.size(), started.load());
        for (size_t i = 0; i < order.size(); ++i)
            ASSERT_EQ(order[i], i);
    }
}

} // namespace
