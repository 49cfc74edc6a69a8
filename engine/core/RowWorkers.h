// A few threads that split a loop over rows with the caller, for per-frame picture work that
// must finish before the caller goes on (the caller takes a share and waits for the rest).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wm {

class RowWorkers {
  public:
    explicit RowWorkers(int threads);  // helpers besides the caller; 0: the caller alone
    ~RowWorkers();
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    // Calls fn(begin, end) over [0, rows) in one piece per thread, the caller's included;
    // returns when all are done. Not reentrant: one loop at a time, from one thread.
    void Run(int rows, const std::function<void(int, int)>& fn);
    // The same over the helpers alone, returning at once: the caller does other work, then
    // Wait()s (fn must live until then). Without helpers it runs fn here and now.
    void Start(int rows, const std::function<void(int, int)>& fn);
    void Wait();
    int threads() const { return threads_; }

  private:
    void Work(int index);

    const int threads_;  // set before any helper starts (they read it)
    std::vector<std::thread> workers_;
    std::mutex mu_;
    std::condition_variable start_, done_;
    const std::function<void(int, int)>* fn_ = nullptr;
    int rows_ = 0;
    bool callerShare_ = true;  // the loop running has a piece for the caller
    unsigned generation_ = 0;
    int pending_ = 0;
    bool quit_ = false;
};

}  // namespace wm
