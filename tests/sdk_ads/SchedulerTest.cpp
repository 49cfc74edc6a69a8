/*
 * Checks the two ad schedulers: the manual one, whose time moves only through Advance, and the
 * threaded one, which runs jobs on its own worker in real time. Jobs record their order or thread,
 * and the tests read that once Advance has returned or a future is ready.
 */
#include <atomic>
#include <future>
#include <thread>

#include "engine/sdk/ads/AdScheduler.h"
#include "tests/sdk_ads/AdTestUtil.h"

namespace wm::sdk {
namespace {

TEST(AdSchedulerTest, ManualRunsDueJobsInTimeOrder) {
    for (auto runOn : {ManualAdScheduler::RunOn::CallingThread, ManualAdScheduler::RunOn::Worker}) {
        ManualAdScheduler s(runOn);
        std::vector<int> order;  // written by the job thread, read after Advance returned
        std::thread::id jobThread;
        s.Schedule(1.0, [&] { order.push_back(2); });
        s.Schedule(0.5, [&] {
            order.push_back(1);
            jobThread = std::this_thread::get_id();
            // Scheduled from a job: relative to the job's own due time (0.5 + 0.25).
            s.Schedule(0.25, [&] { order.push_back(15); });
        });
        s.Schedule(1.0, [&] { order.push_back(3); });  // same time: scheduling order
        s.Advance(0.49);
        EXPECT_TRUE(order.empty());
        s.Advance(0.51);
        // The nested job falls due at 0.75, ahead of the two at 1.0 although it was scheduled
        // last, hence 15 before 2 and 3.
        EXPECT_EQ(order, (std::vector<int>{1, 15, 2, 3}));
        EXPECT_DOUBLE_EQ(s.Now(), 1.0);
        EXPECT_EQ(s.Pending(), 0);
        bool onCaller = jobThread == std::this_thread::get_id();
        EXPECT_EQ(onCaller, runOn == ManualAdScheduler::RunOn::CallingThread);
    }
}

TEST(AdSchedulerTest, ThreadedRunsOnItsWorkerAndShutdownDropsPendingJobs) {
    // Both are declared outside the block, so they outlive the scheduler whose jobs refer to them.
    std::atomic<int> late{0};
    std::promise<std::thread::id> ran;
    {
        ThreadedAdScheduler s;
        s.Schedule(0, [&] { ran.set_value(std::this_thread::get_id()); });
        // Due in an hour, so the test can finish promptly only if Shutdown does not wait for it.
        s.Schedule(3600, [&] { ++late; });
        auto f = ran.get_future();
        ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(f.get(), s.WorkerId());
        EXPECT_NE(s.WorkerId(), std::this_thread::get_id());
        s.Shutdown();
        s.Schedule(0, [&] { ++late; });  // after shutdown: dropped
    }
    EXPECT_EQ(late.load(), 0);
}

}  // namespace
}  // namespace wm::sdk
