// The process's one pool of worker threads: files, textures, levels, block
// rows and compressed pieces are all work items of it, so parallel work
// nested inside parallel work (files at once, the textures of each file at
// once, a large picture's rows at once) never runs more threads than cores.
// A thread that waits for its items sleeps on a condition variable, and
// while items it may take are queued it runs them instead of waiting, so a
// worker waiting inside an item never holds the pool up.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// How a batch of items may run. `stop` and `ready` are called with the pool's
// lock held: they must be quick and take no lock (read an atomic).
struct WorkLimits {
    // At most this many items of the batch run at once; 0 for no limit
    // beyond the pool's threads.
    unsigned width = 0;
    // Once true, no further item starts; the batch ends when the items
    // running have returned.
    std::function<bool()> stop;
    // Whether item i (the next in order) may start now; when false, it
    // starts once a WorkThreads::wake() finds it true.
    std::function<bool(size_t)> ready;
};

class WorkThreads {
public:
    // The pool of the process, started on first use with one thread fewer
    // than the cores: the thread that asks for work is the last one.
    static WorkThreads& shared();

    // A pool of `workers` threads of its own (tests).
    explicit WorkThreads(unsigned workers);
    ~WorkThreads();
    WorkThreads(const WorkThreads&) = delete;
    WorkThreads& operator=(const WorkThreads&) = delete;

    // The threads that run items: the workers and the calling thread.
    unsigned threadCount() const { return static_cast<unsigned>(threads.size()) + 1; }

    // Calls work(i) for every i below count, in any order and on any of the
    // pool's threads, the calling one among them, and returns when every
    // call has returned. Items start in order. When a call throws, no
    // further item starts and, once the running items are over, the
    // exception of the lowest item that threw is rethrown here: the one a
    // loop in order would meet, whatever the threads' timing.
    void run(size_t count, const WorkLimits& limits, const std::function<void(size_t)>& work);
    void run(size_t count, const std::function<void(size_t)>& work) { run(count, WorkLimits(), work); }

    // Looks again at the batches whose `ready` was false.
    void wake();

    // While one lives, every batch its thread starts (and the batches those
    // items start) runs in order on that thread, as on a machine of one
    // core: the reference a parallel result is compared with. `ready` is
    // not asked: in order, every item before the next one is over.
    class OneThreadScope {
    public:
        OneThreadScope();
        ~OneThreadScope();
        OneThreadScope(const OneThreadScope&) = delete;
        OneThreadScope& operator=(const OneThreadScope&) = delete;

    private:
        bool outer;
    };

private:
    struct Batch;
    void workerLoop();
    // The batch whose next item the calling thread should run: the deepest
    // one of at least `minDepth` with an item that may start, or nullptr.
    Batch* pick(unsigned minDepth);
    // Runs the next item of `batch`; `guard` holds the lock before and after.
    void runItem(Batch& batch, std::unique_lock<std::mutex>& guard);

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Batch*> batches;
    unsigned sleeping = 0;
    bool ending = false;
    std::vector<std::thread> threads;
};

// Runs work(i) for every i below count on the shared pool, at most `width`
// at once (0: as many as it has threads; 1: in order on the calling thread).
void forEachOnThreads(size_t count, unsigned width, const std::function<void(size_t)>& work);
