// Bounded waits for tests that watch another thread: a fault shows as a failed check within
// seconds instead of a hang until ctest's timeout.
#pragma once

#include <chrono>
#include <thread>

#include "engine/core/MainThread.h"

namespace wm::test {

// Polls `done` every millisecond until it holds or `limit` passes; answers whether it held.
template <class F>
bool WaitFor(F&& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The same, running the main-thread queue before each look (for a completion that another
// thread posts to the main thread).
template <class F>
bool DrainUntil(F&& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return WaitFor(
        [&] {
            MainThread::Drain();
            return done();
        },
        limit);
}

}  // namespace wm::test
