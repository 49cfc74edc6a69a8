/*
 * Builds the three ad networks on one presenter slot and on schedulers chosen by the clock mode,
 * then drives them once per frame.
 */
#include "engine/sdk/ads/AdServices.h"

namespace wm {

sdk::AdSettings AdServices::ReadSettings(const std::filesystem::path& dataDir,
                                         std::span<const std::string> sets) {
    sdk::AdSettings s = sdk::LoadAdSettings(dataDir / "ads.json");
    sdk::ApplyAdOverrides(s, sets);
    return s;
}

AdServices::AdServices(const sdk::AdSettings& s, Clock clock) : settings(s) {
    if (clock == Clock::Manual) {
        auto m = std::make_unique<sdk::ManualAdScheduler>(sdk::ManualAdScheduler::RunOn::Worker);
        // The vector takes ownership; this plain pointer stays null in wall-clock mode, which is
        // how Tick knows there is no clock to move.
        manual_ = m.get();
        schedulers_.push_back(std::move(m));
    } else {
        for (int i = 0; i < 3; ++i)
            schedulers_.push_back(std::make_unique<sdk::ThreadedAdScheduler>());
    }
    auto sched = [&](int i) -> sdk::AdScheduler& {
        // In manual mode the three networks share scheduler 0, and so one clock and one job order.
        return *schedulers_[clock == Clock::Manual ? 0 : i];
    };
    admob = std::make_unique<sdk::admob::MobileAds>(sched(0), presenter, settings);
    engineAds = std::make_unique<sdk::engineads::Advertisement>(sched(1), presenter, settings);
    fb = std::make_unique<sdk::fb::AudienceNetwork>(sched(2), presenter, settings);
}

AdServices::~AdServices() {
    for (auto& s : schedulers_) s->Shutdown();
    admob.reset();
    engineAds.reset();
    fb.reset();
}

void AdServices::Tick(double unscaledDelta) {
    // Comes before the deliveries so that what the due jobs queue can go out in the same frame.
    if (manual_) manual_->Advance(unscaledDelta);
    engineAds->Tick();
    fb->DrainOnMainThread();
}

}  // namespace wm
