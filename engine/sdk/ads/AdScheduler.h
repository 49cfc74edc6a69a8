// Time and threads of the ad network stand-ins: every delayed answer of an SDK goes through
// an AdScheduler. The program uses the threaded one (wall-clock time, one worker thread);
// tests and reproducible headless runs use the manual one, whose clock moves only on Advance.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wm::sdk {

class AdScheduler {
  public:
    using Job = std::function<void()>;
    virtual ~AdScheduler() = default;
    // Runs `job` once, `delaySeconds` from now (negative or NaN = now; capped at a day), on
    // the scheduler's thread. Jobs due at the same time run in the order they were scheduled.
    // Thread-safe; after Shutdown the job is dropped.
    virtual void Schedule(double delaySeconds, Job job) = 0;
    // Drops pending jobs, waits for a running one, and stops the thread. Idempotent.
    virtual void Shutdown() = 0;
};

// Wall-clock scheduler with one worker thread, joined at Shutdown or destruction.
// A job that throws is logged and the worker goes on.
class ThreadedAdScheduler final : public AdScheduler {
  public:
    ThreadedAdScheduler();
    ~ThreadedAdScheduler() override;
    void Schedule(double delaySeconds, Job job) override;
    void Shutdown() override;
    std::thread::id WorkerId() const { return worker_.get_id(); }

  private:
    struct Entry;
    void Run();
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Entry> heap_;
    std::uint64_t seq_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

// Scheduler for tests and headless runs: time stands still until Advance. Jobs run either on
// the thread that calls Advance, or on a worker thread of its own (to test thread hand-off);
// in both cases Advance returns only when every job due by then has run.
class ManualAdScheduler final : public AdScheduler {
  public:
    enum class RunOn { CallingThread, Worker };
    explicit ManualAdScheduler(RunOn runOn = RunOn::CallingThread);
    ~ManualAdScheduler() override;
    void Schedule(double delaySeconds, Job job) override;
    void Shutdown() override;

    // Moves the clock `seconds` on, running due jobs in time order (jobs they schedule run
    // too when due in the window). Do not call from inside a job.
    void Advance(double seconds);
    double Now() const;                                            // seconds since construction
    int Pending() const;                                           // jobs waiting
    std::thread::id WorkerId() const { return worker_.get_id(); }  // empty in CallingThread mode

  private:
    struct Entry;
    void RunDue(double target);
    void WorkerLoop();
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Entry> heap_;
    std::uint64_t seq_ = 0;
    double now_ = 0;
    bool stop_ = false;
    // Worker hand-off: Advance posts a target time and waits until the worker has run it.
    bool hasRequest_ = false;
    double requestTarget_ = 0;
    std::thread worker_;
};

}  // namespace wm::sdk
