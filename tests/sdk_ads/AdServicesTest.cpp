#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/sdk/ads/AdServices.h"
#include "tests/sdk_ads/AdTestUtil.h"

namespace wm::sdk {
namespace {

using test::AdTest;

struct Errors : engineads::IListener {
    int errors = 0;
    void OnAdsReady(const std::string&) override {}
    void OnAdsError(const std::string&) override { ++errors; }
    void OnAdsStart(const std::string&) override {}
    void OnAdsFinish(const std::string&, engineads::ShowResult) override {}
};

class AdServicesTest : public AdTest {};

// The "every network fails" set-up, driven frame by frame as a headless run does.
TEST_F(AdServicesTest, AllFillZeroFailsEveryNetwork) {
    std::vector<std::string> sets = {"ads.all.fill=0", "ads.all.timeout=0", "ads.seed=9"};
    AdSettings settings = AdServices::ReadSettings("/nonexistent-dir", sets);
    AdServices ads(settings, AdServices::Clock::Manual);

    std::atomic<int> admobFailed{0};
    admob::InterstitialAd::Load(*ads.admob, "ca-app-pub-3940256099942544/1033173712", {},
                                [&](auto ad, auto error) { admobFailed += !ad && error; });
    Errors engine;
    ads.engineAds->AddListener(&engine);
    ads.engineAds->Initialize("", true, true);
    ads.engineAds->Load("Interstitial_Android");
    ads.fb->Initialize();
    auto fbAd = fb::InterstitialAd::Create(*ads.fb, "CAROUSEL_IMG_SQUARE_APP_INSTALL#id");
    std::string fbError;
    fbAd->RegisterWithHost([] { return true; });
    fbAd->onError = [&](const std::string& e) { fbError = e; };
    fbAd->LoadAd();

    for (int frame = 0; frame < 120; ++frame) ads.Tick(1.0 / 60);  // two seconds
    EXPECT_EQ(admobFailed.load(), 1);
    EXPECT_FALSE(ads.engineAds->IsReady("Interstitial_Android"));
    EXPECT_EQ(engine.errors, 1);
    EXPECT_FALSE(fbError.empty());
    ads.engineAds->RemoveListener(&engine);
}

// Exact sequences for adapter tests: three failures, then a fill; an engine placement that
// becomes ready only after 1.5 s.
TEST_F(AdServicesTest, ScriptedLoadsComeBeforeRandomDraws) {
    AdServices ads(test::FixedSettings(0.5), AdServices::Clock::Manual);
    const AdLoadOutcome noFill{AdLoadResult::NoFill, 0.5, true};
    ads.admob->ScriptLoads(AdKind::Interstitial,
                           {noFill, noFill, noFill, {AdLoadResult::Loaded, 0.5, true}});
    std::vector<bool> results;  // read after Tick returned
    for (int i = 0; i < 4; ++i) {
        admob::InterstitialAd::Load(*ads.admob, "unit", {},
                                    [&](auto ad, auto) { results.push_back(ad != nullptr); });
        ads.Tick(1);
    }
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, true}));

    ads.engineAds->ScriptLoads(AdKind::Rewarded, {{AdLoadResult::Loaded, 1.5, true}});
    ads.engineAds->Initialize("", true, true);
    ads.Tick(0.25);
    ads.engineAds->Load("Rewarded_Android");
    ads.Tick(1);
    EXPECT_FALSE(ads.engineAds->IsReady("Rewarded_Android"));
    ads.Tick(0.5);
    EXPECT_TRUE(ads.engineAds->IsReady("Rewarded_Android"));

    ads.fb->Initialize();
    ads.fb->ScriptLoads(AdKind::Rewarded, {{AdLoadResult::NetworkError, 0.1, true}});
    auto video = fb::RewardedVideoAd::Create(*ads.fb, "VID#id");
    std::string error;
    video->RegisterWithHost([] { return true; });
    video->onError = [&](const std::string& e) { error = e; };
    video->LoadAd();
    ads.Tick(0.2);
    EXPECT_EQ(error, "Network error");
}

// Real threads, answers due at once, everything torn down while they may be running. Each
// callback knows the round whose SDKs made it: one that runs once its round is torn down is
// a fault, however late it comes, and the queues are flushed before the count is read.
TEST_F(AdServicesTest, TearsDownCleanlyWithWorkInFlight) {
    std::vector<std::string> sets = {"ads.all.latencyMin=0", "ads.all.latencyMax=0.001",
                                     "ads.log=0"};
    AdSettings settings;
    ApplyAdOverrides(settings, sets);
    std::atomic<int> alive{-1};  // the round whose SDKs exist
    std::atomic<int> calls{0}, late{0};
    auto count = [&](int round) {
        if (alive.load() == round)
            ++calls;
        else
            ++late;
    };
    for (int round = 0; round < 20; ++round) {
        alive = round;
        auto ads = std::make_unique<AdServices>(settings, AdServices::Clock::WallTime);
        ads->admob->Initialize([&, round] { count(round); });
        for (int i = 0; i < 5; ++i) {
            admob::RewardedAd::Load(*ads->admob, "unit", {},
                                    [&, round](auto, auto) { count(round); });
            auto banner = admob::BannerView::Create(*ads->admob, "b", admob::kStandardBanner,
                                                    admob::AdPosition::Top);
            banner->OnBannerAdLoaded.Add([&, round] { count(round); });
            banner->LoadAd({});
        }
        ads->engineAds->Initialize("", true);
        ads->fb->Initialize();
        auto fbAd = fb::InterstitialAd::Create(*ads->fb, "x");
        fbAd->RegisterWithHost([] { return true; });
        fbAd->LoadAd();
        if (round % 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ads.reset();
        alive = -1;
    }
    MainThread::Drain();  // banner displays posted before teardown find nothing alive
    EXPECT_EQ(late.load(), 0) << "a callback ran after the SDKs were gone";

    // The SDK goes first while its scheduler runs on: the liveness gate alone must hold.
    ThreadedAdScheduler sched;
    HeadlessAdPresenter presenter;
    for (int round = 100; round < 150; ++round) {
        alive = round;
        {
            admob::MobileAds sdk(sched, presenter, settings);
            for (int i = 0; i < 5; ++i)
                admob::InterstitialAd::Load(sdk, "unit", {}, [&, round](auto, auto) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    count(round);
                });
            if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        alive = -1;
    }
    // Jobs due at the same time run in order, so once a later marker has run every answer
    // the destroyed SDKs left in the queue has met its gate.
    std::promise<void> flushed;
    sched.Schedule(0.01, [&] { flushed.set_value(); });
    ASSERT_EQ(flushed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    MainThread::Drain();
    EXPECT_EQ(late.load(), 0) << "a callback ran after MobileAds was destroyed";
    EXPECT_GT(calls.load(), 0) << "some answers came while their SDK was alive";
}

}  // namespace
}  // namespace wm::sdk
