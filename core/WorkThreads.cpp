#include "core/WorkThreads.h"

#include <algorithm>
#include <system_error>

#include "platform/Cores.h"

namespace {

// The depth of the item the thread is running: 0 outside the pool's items,
// d + 1 inside an item of a batch of depth d. A batch takes the depth of
// the thread that starts it.
thread_local unsigned itemDepth = 0;

// Whether a OneThreadScope of this thread lives.
thread_local bool alone = false;

} // namespace

struct WorkThreads::Batch {
    size_t count = 0;
    size_t next = 0;    // the next item to start
    size_t running = 0; // items started and not yet returned
    unsigned width = 0;
    unsigned depth = 0;
    bool stopped = false;
    const WorkLimits* limits = nullptr;
    const std::function<void(size_t)>* work = nullptr;
    std::exception_ptr error;
    size_t errorItem = 0;

    bool mayStart()
    {
        if (stopped || next >= count || (width && running >= width))
            return false;
        if (limits->stop && limits->stop()) {
            stopped = true;
            return false;
        }
        return !limits->ready || limits->ready(next);
    }
    // Also takes note of a stop that came while no item was about to start
    // (an interrupt request while every place was taken), so that the end
    // of the last running item shows the batch over.
    bool over()
    {
        if (!stopped && next < count && limits->stop && limits->stop())
            stopped = true;
        return (stopped || next >= count) && running == 0;
    }
};

WorkThreads& WorkThreads::shared()
{
    // Never destroyed: its threads sleep until the process ends, and no
    // exit path waits for them.
    static WorkThreads* pool = new WorkThreads(platform::coreCount() - 1);
    return *pool;
}

WorkThreads::WorkThreads(unsigned workers)
{
    threads.reserve(workers);
    for (unsigned t = 0; t < workers; ++t) {
        try {
            threads.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            break; // the system gives no more threads: those started, and the callers, do the work
        }
    }
}

WorkThreads::~WorkThreads()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        ending = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

WorkThreads::Batch* WorkThreads::pick(unsigned minDepth)
{
    // The deepest work first: it finishes what was started (a file's last
    // textures, a texture's rows) before anything new is begun, which keeps
    // the memory in use to that of the items running.
    Batch* chosen = nullptr;
    for (Batch* batch : batches)
        if (batch->depth >= minDepth && (!chosen || batch->depth > chosen->depth) && batch->mayStart())
            chosen = batch;
    return chosen;
}

void WorkThreads::runItem(Batch& batch, std::unique_lock<std::mutex>& guard)
{
    const size_t i = batch.next++;
    ++batch.running;
    guard.unlock();
    const unsigned outer = itemDepth;
    itemDepth = batch.depth + 1;
    std::exception_ptr error;
    try {
        (*batch.work)(i);
    } catch (...) {
        error = std::current_exception();
    }
    itemDepth = outer;
    guard.lock();
    --batch.running;
    if (error) {
        // Items start in order and none starts after a failure, so every
        // item below the failed one has run: the lowest failure is the one a
        // loop in order would have met first.
        if (!batch.error || i < batch.errorItem) {
            batch.error = error;
            batch.errorItem = i;
        }
        batch.stopped = true;
    }
    // A waiter sleeps until its batch is over; a batch held to its width
    // has a free place now. Other ends change nothing another thread waits
    // for. After this the batch may be gone.
    if (sleeping && (batch.over() || batch.width))
        changed.notify_all();
}

void WorkThreads::workerLoop()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!ending) {
        if (Batch* batch = pick(0)) {
            runItem(*batch, guard);
            continue;
        }
        ++sleeping;
        changed.wait(guard);
        --sleeping;
    }
}

void WorkThreads::run(size_t count, const WorkLimits& limits, const std::function<void(size_t)>& work)
{
    if (count == 0)
        return;
    if (((threads.empty() || limits.width == 1 || count == 1) && !limits.ready) || alone) {
        // Nothing to share: in order, here.
        for (size_t i = 0; i < count; ++i) {
            if (limits.stop && limits.stop())
                return;
            work(i);
        }
        return;
    }

    Batch batch;
    batch.count = count;
    batch.width = limits.width;
    batch.depth = itemDepth;
    batch.limits = &limits;
    batch.work = &work;
    std::unique_lock<std::mutex> guard(lock);
    batches.push_back(&batch);
    if (sleeping)
        changed.notify_all();
    // The calling thread helps with its own items and with any deeper ones
    // (those its items and its neighbours' start), never with shallower
    // work: that keeps each thread's stack to one item per level of depth.
    for (;;) {
        if (Batch* chosen = pick(batch.depth)) {
            runItem(*chosen, guard);
            continue;
        }
        // Looked at after pick(), which may have found the stop: a caller
        // that slept on a batch over already would never be woken.
        if (batch.over())
            break;
        ++sleeping;
        changed.wait(guard);
        --sleeping;
    }
    batches.erase(std::find(batches.begin(), batches.end(), &batch));
    guard.unlock();
    if (batch.error)
        std::rethrow_exception(batch.error);
}

WorkThreads::OneThreadScope::OneThreadScope() : outer(alone) { alone = true; }

WorkThreads::OneThreadScope::~OneThreadScope() { alone = outer; }

void WorkThreads::wake()
{
    std::lock_guard<std::mutex> hold(lock);
    if (sleeping)
        changed.notify_all();
}

void forEachOnThreads(size_t count, unsigned width, const std::function<void(size_t)>& work)
{
    WorkLimits limits;
    limits.width = width;
    WorkThreads::shared().run(count, limits, work);
}
