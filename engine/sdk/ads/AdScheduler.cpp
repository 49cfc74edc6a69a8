/*
 * Runs delayed jobs from a heap ordered by due time, with schedule order breaking ties, once
 * against the steady clock and once against a clock that moves only on request. In both schedulers
 * mu_ guards the heap, the clock state and the stop flag, and it is released while a job runs, so
 * a job may schedule further jobs. Shutdown sets the flag for good: later jobs are dropped, and a
 * loop leaves at its next check of it.
 */
#include "engine/sdk/ads/AdScheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "engine/core/Log.h"

namespace wm::sdk {

namespace {

// The test is !(s > 0) because comparisons with NaN are false; s <= 0 would let NaN through into
// the due time.
double ClampDelay(double s) {
    if (!(s > 0)) return 0;       // negative and NaN
    return std::min(s, 86400.0);  // keeps clock arithmetic far from overflow
}

// An exception leaving a worker's thread function would end the process, so it stops here and the
// loop goes on to the next job.
void RunJob(AdScheduler::Job& job) {
    try {
        job();
    } catch (const std::exception& e) {
        Debug::LogErrorf("ads: a scheduled SDK job failed: {}", e.what());
    } catch (...) {
        Debug::LogError("ads: a scheduled SDK job failed");
    }
    job = nullptr;  // its captures go before the lock is taken again
}

// The standard heap functions keep the largest element in front, so "later" serves as "less" to
// put the earliest there. With two entries due at 5, seq 1 comes out before seq 2.
template <class E>
bool Later(const E& a, const E& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

}  // namespace

// ---- ThreadedAdScheduler ----

struct ThreadedAdScheduler::Entry {
    std::chrono::steady_clock::time_point due;
    std::uint64_t seq;
    Job job;
};

ThreadedAdScheduler::ThreadedAdScheduler() : worker_([this] { Run(); }) {}

ThreadedAdScheduler::~ThreadedAdScheduler() { Shutdown(); }

void ThreadedAdScheduler::Schedule(double delaySeconds, Job job) {
    auto due = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(ClampDelay(delaySeconds)));
    {
        std::lock_guard lock(mu_);
        if (stop_) return;
        heap_.push_back({due, ++seq_, std::move(job)});
        std::push_heap(heap_.begin(), heap_.end(), Later<Entry>);
    }
    // The new job may be due before the one the worker is sleeping towards, so it has to wake and
    // look at the front again.
    cv_.notify_all();
}

void ThreadedAdScheduler::Shutdown() {
    // Declared outside the locked block so that the jobs' captures are destroyed without mu_ held;
    // a destructor that calls Schedule would otherwise deadlock.
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(mu_);
        if (stop_) return;
        stop_ = true;
        dropped.swap(heap_);
    }
    cv_.notify_all();
    if (!worker_.joinable()) return;
    if (std::this_thread::get_id() == worker_.get_id()) {
        // Shut down from one of its own jobs: joining would wait for ourselves.
        Debug::LogError("ads: scheduler shut down from its own thread; the thread ends alone");
        worker_.detach();
        return;
    }
    worker_.join();
}

void ThreadedAdScheduler::Run() {
    std::unique_lock lock(mu_);
    while (!stop_) {
        if (heap_.empty()) {
            cv_.wait(lock);
            continue;
        }
        // A copy, because the wait releases mu_ and a push meanwhile may reallocate the heap.
        auto due = heap_.front().due;
        if (std::chrono::steady_clock::now() < due) {
            cv_.wait_until(lock, due);
            continue;
        }
        std::pop_heap(heap_.begin(), heap_.end(), Later<Entry>);
        Job job = std::move(heap_.back().job);
        heap_.pop_back();
        lock.unlock();
        RunJob(job);
        lock.lock();
    }
}

// ---- ManualAdScheduler ----

struct ManualAdScheduler::Entry {
    double due;
    std::uint64_t seq;
    Job job;
};

ManualAdScheduler::ManualAdScheduler(RunOn runOn) {
    if (runOn == RunOn::Worker) worker_ = std::thread([this] { WorkerLoop(); });
}

ManualAdScheduler::~ManualAdScheduler() { Shutdown(); }

void ManualAdScheduler::Schedule(double delaySeconds, Job job) {
    std::lock_guard lock(mu_);
    if (stop_) return;
    heap_.push_back({now_ + ClampDelay(delaySeconds), ++seq_, std::move(job)});
    std::push_heap(heap_.begin(), heap_.end(), Later<Entry>);
}

void ManualAdScheduler::Shutdown() {
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(mu_);
        if (stop_) return;
        stop_ = true;
        dropped.swap(heap_);
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ManualAdScheduler::Advance(double seconds) {
    double target;
    {
        std::lock_guard lock(mu_);
        target = now_ + ClampDelay(seconds);
    }
    if (!worker_.joinable()) {
        RunDue(target);
        return;
    }
    std::unique_lock lock(mu_);
    if (stop_) return;
    // Nothing due by then (most frames): the clock moves without waking the worker, as its
    // run would have left it.
    if (heap_.empty() || heap_.front().due > target) {
        now_ = std::max(now_, target);
        return;
    }
    requestTarget_ = target;
    hasRequest_ = true;
    cv_.notify_all();
    // Waiting releases mu_, which the worker needs to take the request; stop_ ends the wait if
    // Shutdown comes first.
    cv_.wait(lock, [&] { return !hasRequest_ || stop_; });
}

void ManualAdScheduler::RunDue(double target) {
    while (true) {
        Job job;
        {
            std::lock_guard lock(mu_);
            if (stop_) return;
            if (heap_.empty() || heap_.front().due > target) {
                now_ = std::max(now_, target);
                return;
            }
            std::pop_heap(heap_.begin(), heap_.end(), Later<Entry>);
            // The clock steps to each job's due time before it runs. Advancing from 10 to 15, a
            // job due at 12 that schedules another 1 s later gets 13, which still runs in this
            // call.
            now_ = std::max(now_, heap_.back().due);
            job = std::move(heap_.back().job);
            heap_.pop_back();
        }
        RunJob(job);
    }
}

void ManualAdScheduler::WorkerLoop() {
    std::unique_lock lock(mu_);
    while (true) {
        cv_.wait(lock, [&] { return hasRequest_ || stop_; });
        if (stop_) return;
        double target = requestTarget_;
        lock.unlock();
        RunDue(target);
        lock.lock();
        // Cleared only after RunDue returns, since this is what lets Advance go.
        hasRequest_ = false;
        cv_.notify_all();
    }
}

double ManualAdScheduler::Now() const {
    std::lock_guard lock(mu_);
    return now_;
}

int ManualAdScheduler::Pending() const {
    std::lock_guard lock(mu_);
    return static_cast<int>(heap_.size());
}

}  // namespace wm::sdk
