// The three ad network stand-ins as the program runs them: settings, the presenter slot the
// game's advert screens plug into, one scheduler per network, and the SDKs. This is the
// `AdServices` of the engine's services object.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/sdk/ads/AdMobSdk.h"
#include "engine/sdk/ads/AdPresenter.h"
#include "engine/sdk/ads/AdScheduler.h"
#include "engine/sdk/ads/AdSettings.h"
#include "engine/sdk/ads/EngineAdsSdk.h"
#include "engine/sdk/ads/FbAdsSdk.h"

namespace wm {

struct AdServices {
    enum class Clock {
        WallTime,  // one worker thread per network, latencies in real seconds (windowed runs)
        Manual,    // one shared worker whose clock moves only in Tick (tests, headless runs)
    };

    // <dataDir>/ads.json (missing = defaults) with the "ads." entries of `sets` applied.
    static sdk::AdSettings ReadSettings(const std::filesystem::path& dataDir,
                                        std::span<const std::string> sets);

    explicit AdServices(const sdk::AdSettings& settings, Clock clock = Clock::WallTime);
    // Stops the workers first, so no SDK callback runs while the SDKs go.
    ~AdServices();
    AdServices(const AdServices&) = delete;
    AdServices& operator=(const AdServices&) = delete;

    // Main thread, once per frame: moves the manual clock by `unscaledDelta` seconds (its due
    // jobs run on the worker before this returns), then delivers the engine network's
    // listener notifications and FB's queued notifications.
    void Tick(double unscaledDelta);

    sdk::AdSettings settings;
    sdk::AdPresenterSlot presenter;  // the game sets its advert screens here

  private:
    std::vector<std::unique_ptr<sdk::AdScheduler>> schedulers_;
    sdk::ManualAdScheduler* manual_ = nullptr;

  public:
    // Declared after the schedulers they use.
    std::unique_ptr<sdk::admob::MobileAds> admob;
    std::unique_ptr<sdk::engineads::Advertisement> engineAds;
    std::unique_ptr<sdk::fb::AudienceNetwork> fb;
};

}  // namespace wm
