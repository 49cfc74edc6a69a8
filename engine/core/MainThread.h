// The main-thread queue: any thread may post work; the frame loop runs it once per frame,
// in posting order, before the behaviours' updates. Owned by the process.
#pragma once

#include <functional>

namespace wm::MainThread {

// Queues `fn` to run on the main thread at the next drain. Thread-safe.
void Post(std::function<void()> fn);
// Runs everything queued so far (work posted while draining waits for the next drain).
// Call from the main thread only. Returns the number of jobs run.
int Drain();
// Number of jobs waiting. Thread-safe.
int Pending();
// True on the thread that created the engine (or the first to call MarkMainThread).
bool IsMainThread();
void MarkMainThread();

}  // namespace wm::MainThread
