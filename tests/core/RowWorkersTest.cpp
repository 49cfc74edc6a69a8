#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "engine/core/RowWorkers.h"

namespace wm {
namespace {

// Every row is handed out exactly once, whatever the number of rows against threads, and
// Run returns (Start's Wait) only once every piece is done; a pool is reused across many
// runs of both kinds; Start leaves the caller's thread free.
TEST(RowWorkers, EveryRowOnceAndDoneOnReturn) {
    for (int threads : {0, 1, 3}) {
        RowWorkers pool(threads);
        EXPECT_EQ(pool.threads(), threads + 1);
        for (int rows : {0, 1, 2, 5, 1280}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
                std::atomic<int> onCaller{0};
                const auto caller = std::this_thread::get_id();
                std::function<void(int, int)> fn = [&](int begin, int end) {
                    for (int r = begin; r < end; ++r) hits[static_cast<size_t>(r)]++;
                    if (std::this_thread::get_id() == caller) onCaller += end - begin;
                };
                bool started = round % 2 == 1;
                if (started) {
                    pool.Start(rows, fn);
                    pool.Wait();
                } else {
                    pool.Run(rows, fn);
                }
                int wrong = 0;
                for (auto& h : hits) wrong += h.load() != 1;
                ASSERT_EQ(wrong, 0) << threads << " helpers, " << rows << " rows";
                if (started && threads > 0) {
                    EXPECT_EQ(onCaller.load(), 0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace wm
