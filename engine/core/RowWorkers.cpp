/*
 * Splits a range of rows into contiguous pieces, one per thread, and hands them to helper threads
 * that sleep between loops. Run and Start publish the loop's fields under the mutex and bump a
 * generation number; a helper wakes on the change, copies the fields, works its piece and lowers
 * pending_, and Wait sleeps until that count is zero. The fields describe one loop at a time, so a
 * second may be published only after Wait returns.
 */
#include "engine/core/RowWorkers.h"

#include <algorithm>

namespace wm {

namespace {
// Rows of piece `i` of `n` over [0, rows).
int Edge(int rows, int i, int n) { return static_cast<int>(static_cast<long long>(rows) * i / n); }
}  // namespace

RowWorkers::RowWorkers(int threads) : threads_(std::max(threads, 0) + 1) {
    // Helpers count from 1 because piece 0 is the caller's in Run.
    for (int i = 0; i + 1 < threads_; ++i) workers_.emplace_back([this, i] { Work(i + 1); });
}

RowWorkers::~RowWorkers() {
    {
        std::lock_guard lock(mu_);
        quit_ = true;
    }
    start_.notify_all();
    for (auto& t : workers_) t.join();
}

void RowWorkers::Run(int rows, const std::function<void(int, int)>& fn) {
    if (rows <= 0) return;
    const int n = threads();
    if (n == 1) return fn(0, rows);
    {
        std::lock_guard lock(mu_);
        fn_ = &fn;
        rows_ = rows;
        pending_ = n - 1;
        callerShare_ = true;
        ++generation_;
    }
    start_.notify_all();
    int end = Edge(rows, 1, n);
    if (end > 0) fn(0, end);
    Wait();
}

void RowWorkers::Start(int rows, const std::function<void(int, int)>& fn) {
    if (rows <= 0) return;
    if (threads() == 1) return fn(0, rows);
    {
        std::lock_guard lock(mu_);
        fn_ = &fn;
        rows_ = rows;
        pending_ = threads() - 1;
        callerShare_ = false;
        ++generation_;
    }
    start_.notify_all();
}

void RowWorkers::Wait() {
    std::unique_lock lock(mu_);
    done_.wait(lock, [this] { return pending_ == 0; });
    fn_ = nullptr;
}

void RowWorkers::Work(int index) {
    unsigned seen = 0;
    for (;;) {
        const std::function<void(int, int)>* fn;
        int rows, n = threads(), piece = index;
        {
            std::unique_lock lock(mu_);
            // Comparing generations, not relying on the notification, lets a helper that was not
            // yet waiting still notice a new loop.
            start_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            fn = fn_;
            rows = rows_;
            // With 4 threads, helper 1 goes from piece 1 of 4 to piece 0 of 3.
            if (!callerShare_) --n, --piece;  // the helpers share it all
        }
        // 10 rows in 4 pieces split at 0, 2, 5, 7 and 10; with fewer rows than pieces some are
        // empty, yet still counted down below.
        int begin = Edge(rows, piece, n), end = Edge(rows, piece + 1, n);
        if (end > begin) (*fn)(begin, end);
        {
            std::lock_guard lock(mu_);
            --pending_;
        }
        done_.notify_one();
    }
}

}  // namespace wm
