// Shared set-up for the ad SDK tests: settings with fixed latencies and no random failures
// except those a test asks for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/sdk/ads/AdSettings.h"

namespace wm::sdk::test {

// Every load answers after exactly `latency` seconds; `fill` decides success; shows never fail.
inline AdSettings FixedSettings(double fill, double latency = 0.5) {
    AdSettings s;
    std::vector<std::string> sets = {
        "ads.all.fill=" + std::to_string(fill),
        "ads.all.latencyMin=" + std::to_string(latency),
        "ads.all.latencyMax=" + std::to_string(latency),
        "ads.all.showFail=0",
        "ads.all.timeout=0",
        "ads.log=0",
    };
    EXPECT_TRUE(ApplyAdOverrides(s, sets).empty());
    return s;
}

// Quiet log, empty main-thread queue; the test thread is the main thread.
class AdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Debug::SetEcho(false);
        MainThread::MarkMainThread();
        MainThread::Drain();
        Debug::Clear();
    }
    void TearDown() override { MainThread::Drain(); }
};

}  // namespace wm::sdk::test
