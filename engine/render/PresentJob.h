// One piece of work at a time on a thread of its own: the CPU present's smoothing and scaling
// of a read-back scene, which runs while the main thread bins the next frame's scene.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/RowWorkers.h"
#include "engine/graphics/EdgeSmooth.h"

namespace wm {

class CpuPresentJob {
  public:
    // `helpers` threads split each loop with the job's own thread.
    explicit CpuPresentJob(int helpers);
    ~CpuPresentJob();
    CpuPresentJob(const CpuPresentJob&) = delete;
    CpuPresentJob& operator=(const CpuPresentJob&) = delete;

    // Runs `work` on the job's thread; one piece at a time (waits for the one before).
    void Start(std::function<void()> work);
    // Returns once the piece started last is done (at once when none is running).
    void Wait();

    RowWorkers& rows() { return rows_; }
    EdgeSmoother& smoother() { return smoother_; }

  private:
    void Loop();

    RowWorkers rows_;
    EdgeSmoother smoother_;
    std::mutex mu_;
    std::condition_variable wake_, done_;
    std::function<void()> work_;
    bool busy_ = false, quit_ = false;
    std::thread thread_;  // last: starts once the rest is built
};

}  // namespace wm
