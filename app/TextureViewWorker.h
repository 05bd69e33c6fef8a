// The texture view's one background thread: runs its jobs in order, away
// from the window's thread, and hands each job's outcome back to be shown
// there. Destroying it cancels what has not started, tells the running job to
// stop, and waits for the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TextureViewWorker {
public:
    // What a job leaves to be run on the window's thread.
    using Outcome = std::function<void()>;
    // A job runs on the worker; it should look at `cancelled` between steps
    // and return early once it is set.
    using Job = std::function<Outcome(const std::atomic<bool>& cancelled)>;

    // `outcomeReady` is called on the worker after each job, to have the
    // window's thread call takeOutcomes() soon.
    explicit TextureViewWorker(std::function<void()> outcomeReady);
    ~TextureViewWorker();
    TextureViewWorker(const TextureViewWorker&) = delete;
    TextureViewWorker& operator=(const TextureViewWorker&) = delete;

    void post(Job job);
    // Runs the outcomes of the finished jobs, in order, on the calling thread.
    void takeOutcomes();
    // True while a posted job has not had its outcome taken.
    bool busy() const;

private:
    void run();

    std::function<void()> outcomeReady;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::deque<Outcome> outcomes;
    unsigned unfinished = 0; // posted jobs whose outcome has not been taken
    bool stopping = false;
    std::atomic<bool> cancelled{false};
    std::thread thread;
};
