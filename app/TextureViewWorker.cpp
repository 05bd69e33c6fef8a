// The texture view's background thread.
#include "app/TextureViewWorker.h"

// Runs posted jobs one at a time, in order, on its own thread. A job's outcome goes into a second
// queue, outcomeReady announces it from that thread, and takeOutcomes runs it on its caller's
// thread. The mutex guards both queues, unfinished and stopping.
TextureViewWorker::TextureViewWorker(std::function<void()> outcomeReady)
    : outcomeReady(std::move(outcomeReady)), thread([this] { run(); })
{
}

TextureViewWorker::~TextureViewWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        jobs.clear();
    }
    cancelled = true;
    wake.notify_one();
    // Must be outside the lock: run needs the mutex to see stopping and end.
    thread.join();
}

void TextureViewWorker::post(Job job)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
        ++unfinished;
    }
    wake.notify_one();
}

bool TextureViewWorker::busy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return unfinished != 0;
}

void TextureViewWorker::takeOutcomes()
{
    std::deque<Outcome> ready;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Swapped out so that outcomes run without the lock and may post further jobs.
        ready.swap(outcomes);
    }
    for (Outcome& outcome : ready) {
        if (outcome)
            outcome();
        // Counted down only after the outcome has run, so busy stays true until its effect is in
        // place.
        std::lock_guard<std::mutex> lock(mutex);
        --unfinished;
    }
}

void TextureViewWorker::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        Outcome outcome;
        try {
            outcome = job(cancelled);
        } catch (...) {
            // Jobs report their own failures; nothing may end the thread.
        }
        // The job's own state goes on this thread, before its outcome is
        // handed over.
        job = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                return;
            // Queued even when empty, so that takeOutcomes still counts the job off.
            outcomes.push_back(std::move(outcome));
        }
        outcomeReady();
    }
}
