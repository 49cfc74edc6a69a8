// The real game headless with ad networks whose outcomes the test fixes: every load answers
// after 0.5 s and succeeds unless the test's settings or scripted loads say otherwise; SDK
// time moves with the frames and SDK threads are real (the manual clock runs its jobs on a
// worker thread).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/sdk/ads/AdServices.h"
#include "game/ads/AdMob.h"
#include "game/ads/AdScreens.h"
#include "game/ads/AdsManager.h"
#include "game/ads/EngineAdsManager.h"
#include "game/ads/FBAds.h"
#include "tests/support/Harness.h"

namespace wm::test {

inline constexpr sdk::AdLoadOutcome kNoFill{sdk::AdLoadResult::NoFill, 0.5, true};
inline constexpr sdk::AdLoadOutcome kFill{sdk::AdLoadResult::Loaded, 0.5, true};

inline sdk::AdSettings AdTestSettings(const std::vector<std::string>& extra) {
    std::vector<std::string> sets = {
        "ads.all.fill=1",           "ads.all.latencyMin=0.5", "ads.all.latencyMax=0.5",
        "ads.all.showFail=0",       "ads.all.timeout=0",      "ads.all.networkError=0",
        "ads.all.rewarded.video=5",
    };
    sets.insert(sets.end(), extra.begin(), extra.end());
    sdk::AdSettings s;
    EXPECT_TRUE(sdk::ApplyAdOverrides(s, sets).empty());
    return s;
}

class AdGame {
  public:
    // `script` runs on the fresh ad services before the scene is built.
    explicit AdGame(std::vector<std::string> settings = {},
                    std::function<void(AdServices&)> script = {})
        : g(dir.path(), 1,
            [settings = std::move(settings), script = std::move(script)](Services& s) {
                s.ads = std::make_shared<AdServices>(AdTestSettings(settings),
                                                     AdServices::Clock::Manual);
                if (script) script(*s.ads);
            }) {}

    AdsManager& m() { return *AdsManager::I; }
    AdServices& ads() { return *g.engine().services().ads; }
    float now() { return g.engine().clock().time(); }

    // Runs frames until `pred` holds (true) or `seconds` have passed (false).
    bool RunUntil(const std::function<bool()>& pred, float seconds) {
        int frames = static_cast<int>(std::lround(seconds * 60.f));
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            g.Frames(1);
        }
        return pred();
    }
    // Runs until game time `t`.
    void RunTo(float t) {
        while (now() + 1e-4f < t) g.Frames(1);
    }

    // Log lines so far that contain `needle`.
    static int LogCount(std::string_view needle) {
        int n = 0;
        for (auto& l : Debug::PeekLines()) n += l.text.find(needle) != std::string::npos;
        return n;
    }

    TempDir dir;
    Game g;
};

// Records what a rewarded-video completion receives, and on which thread.
struct RewardProbe {
    std::vector<bool> calls;
    bool offMainThread = false;
    std::function<void(bool)> Callback() {
        return [this](bool r) {
            calls.push_back(r);
            if (!MainThread::IsMainThread()) offMainThread = true;
        };
    }
};

}  // namespace wm::test
