// Spreading one job over several threads: the encoder's block rows, the
// level chain's levels and the compressor's pieces are shared out this way.
#pragma once

#include <functional>

// Runs `work` on `count` threads at once, the calling one among them, and
// returns when every one has returned. When the system gives fewer threads,
// fewer run: `work` takes its tasks from a shared counter, so any number of
// threads finishes them. `work` must not throw.
void runOnThreads(unsigned count, const std::function<void()>& work);
