#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/core/RowWorkers.h"

namespace wm {
namespace {

// Every row is handed out exactly once, whatever the number of rows against threads, and
// Run returns only once every piece is done; a pool is reused across many runs.
TEST(RowWorkers, EveryRowOnceAndDoneOnReturn) {
    for (int threads : {0, 1, 3}) {
        RowWorkers pool(threads);
        EXPECT_EQ(pool.threads(), threads + 1);
        for (int rows : {0, 1, 2, 5, 1280}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
                pool.Run(rows, [&](int begin, int end) {
                    for (int r = begin; r < end; ++r) hits[static_cast<size_t>(r)]++;
                });
                int wrong = 0;
                for (auto& h : hits) wrong += h.load() != 1;
                ASSERT_EQ(wrong, 0) << threads << " helpers, " << rows << " rows";
            }
        }
    }
}

}  // namespace
}  // namespace wm
