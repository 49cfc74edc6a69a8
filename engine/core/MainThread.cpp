/*
 * Collects jobs from any thread in a mutex-guarded list, which Drain empties and runs in order; a
 * separate atomic holds the main thread's id.
 */
#include "engine/core/MainThread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace wm::MainThread {
namespace {
std::mutex g_mu;
std::vector<std::function<void()>> g_jobs;
std::atomic<std::thread::id> g_main{std::this_thread::get_id()};  // any thread may ask
}  // namespace

void Post(std::function<void()> fn) {
    std::lock_guard lock(g_mu);
    g_jobs.push_back(std::move(fn));
}

int Drain() {
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard lock(g_mu);
        // Taking the whole list at once lets the jobs run without the lock, so a job may itself
        // call Post without deadlocking.
        jobs.swap(g_jobs);
    }
    for (auto& j : jobs) {
        try {
            if (j) j();
        } catch (const std::exception& e) {
            Debug::LogErrorf("main-thread job failed: {}", e.what());
        }
    }
    return static_cast<int>(jobs.size());
}

int Pending() {
    std::lock_guard lock(g_mu);
    return static_cast<int>(g_jobs.size());
}

bool IsMainThread() { return std::this_thread::get_id() == g_main.load(); }
void MarkMainThread() { g_main.store(std::this_thread::get_id()); }

}  // namespace wm::MainThread
