/*
 * Drives AdMob-style adverts from load to close with a hand-driven clock and a presenter that
 * stands in for the screen. A load queues an answer on the scheduler, and Advance moves the clock
 * so that the answer runs, on a worker thread where a test asks for one. Callbacks that touch game
 * state post it to the main thread, where it waits for Drain. Showing an advert puts it on the
 * presenter, whose Watch or Skip plays the user, and a further Advance delivers the resulting
 * events.
 */
#include <atomic>
#include <optional>
#include <thread>

#include "engine/sdk/ads/AdMobSdk.h"
#include "tests/sdk_ads/AdTestUtil.h"

namespace wm::sdk::admob {
namespace {

using test::AdTest;
using test::FixedSettings;

constexpr const char* kUnit = "ca-app-pub-3940256099942544/1033173712";

class AdMobTest : public AdTest {
  protected:
    // Being a fixture member, it outlives the MobileAds that each test builds as a local around
    // it.
    HeadlessAdPresenter presenter_;
};

// Collects load results on the SDK thread; read only after Advance returned.
template <class T>
struct LoadResult {
    int calls = 0;
    std::shared_ptr<T> ad;
    std::optional<AdError> error;
    // The returned lambda holds a pointer to this object, so the LoadResult must stay in place,
    // neither moved nor destroyed, until the answer has come.
    auto Callback() {
        return [this](std::shared_ptr<T> a, std::optional<AdError> e) {
            ++calls;
            ad = std::move(a);
            error = std::move(e);
        };
    }
};

TEST_F(AdMobTest, FillDecidesLoadOrFailureAfterTheLatency) {
    struct Case {
        double fill;
        bool loads;
    };
    // Fill is a probability, so 1 and 0 take the random draw out of the result.
    for (Case c : {Case{1, true}, Case{0, false}}) {
        ManualAdScheduler sched;
        MobileAds sdk(sched, presenter_, FixedSettings(c.fill, 0.8));
        LoadResult<InterstitialAd> r;
        InterstitialAd::Load(sdk, kUnit, AdRequest{}, r.Callback());
        // The latency is 0.8 s: at 0.79 s nothing may have arrived, and the next step reaches 0.81
        // s, just past it.
        sched.Advance(0.79);
        EXPECT_EQ(r.calls, 0) << "answered before its latency";
        sched.Advance(0.02);
        ASSERT_EQ(r.calls, 1);
        EXPECT_EQ(r.ad != nullptr, c.loads);
        EXPECT_EQ(r.error.has_value(), !c.loads);
        if (c.loads) {
            EXPECT_TRUE(r.ad->CanShowAd());
        } else {
            EXPECT_EQ(r.error->code, kErrorNoFill);
        }
    }
}

TEST_F(AdMobTest, EmptyAdUnitIsAnInvalidRequest) {
    ManualAdScheduler sched;
    // Fill is 1, so a failure here can come only from the empty id and not from a missing advert.
    MobileAds sdk(sched, presenter_, FixedSettings(1));
    LoadResult<RewardedAd> r;
    RewardedAd::Load(sdk, "", AdRequest{}, r.Callback());
    sched.Advance(1);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, kErrorInvalidRequest);
}

TEST_F(AdMobTest, EventsComeOnTheSdkThreadAndReachTheMainThreadByPosting) {
    ManualAdScheduler sched(ManualAdScheduler::RunOn::Worker);
    MobileAds sdk(sched, presenter_, FixedSettings(1));
    const auto mainId = std::this_thread::get_id();
    std::atomic<int> offMain{0};
    int handled = 0;  // game state: touched on the main thread only
    std::shared_ptr<RewardedAd> held;
    RewardedAd::Load(sdk, kUnit, AdRequest{}, [&](const std::shared_ptr<RewardedAd>& ad, auto) {
        // The comparison adds 1 when the callback runs off the main thread and 0 otherwise. The
        // counter is atomic because the worker writes it.
        offMain += std::this_thread::get_id() != mainId;
        // The advert is captured by value, so the posted job owns a share of it and keeps it alive
        // after the load callback has returned.
        MainThread::Post([&, ad] {
            EXPECT_EQ(std::this_thread::get_id(), mainId);
            held = ad;
            ++handled;
        });
    });
    sched.Advance(1);
    EXPECT_EQ(offMain.load(), 1);
    // The load was answered, yet the posted job must not run until the main thread drains its
    // queue.
    EXPECT_EQ(handled, 0);
    MainThread::Drain();
    ASSERT_EQ(handled, 1);
    ASSERT_TRUE(held);

    std::atomic<int> rewards{0}, closed{0}, opened{0};
    held->OnAdFullScreenContentOpened.Add([&] { opened += std::this_thread::get_id() != mainId; });
    held->OnAdFullScreenContentClosed.Add([&] {
        closed += std::this_thread::get_id() != mainId;
        MainThread::Post([&] { ++handled; });
    });
    held->Show([&](const Reward&) { rewards += std::this_thread::get_id() != mainId; });
    // The advert is on screen as soon as Show returns, while the opened event still waits for the
    // scheduler.
    ASSERT_TRUE(presenter_.OnScreen());
    EXPECT_EQ(presenter_.OnScreen()->network, AdNetwork::AdMob);
    EXPECT_EQ(presenter_.OnScreen()->videoSeconds, 5);
    EXPECT_FALSE(held->CanShowAd());
    // Advancing by zero runs the jobs that are already due without moving the clock.
    sched.Advance(0);
    EXPECT_EQ(opened.load(), 1);
    presenter_.Watch();
    sched.Advance(0);
    EXPECT_EQ(rewards.load(), 1);
    EXPECT_EQ(closed.load(), 1);
    MainThread::Drain();
    // One count comes from the load and one from the close, both made by posted jobs.
    EXPECT_EQ(handled, 2);
}

TEST_F(AdMobTest, ReplacedRewardedAdStillDeliversItsReward) {
    ManualAdScheduler sched;
    MobileAds sdk(sched, presenter_, FixedSettings(1));
    LoadResult<RewardedAd> first;
    RewardedAd::Load(sdk, kUnit, AdRequest{}, first.Callback());
    sched.Advance(1);
    ASSERT_TRUE(first.ad);
    int rewards = 0, closed = 0;
    first.ad->OnAdFullScreenContentClosed.Add([&] { ++closed; });
    first.ad->Show([&](const Reward&) { ++rewards; });
    // The next request replaces the only handle while the video is on screen.
    LoadResult<RewardedAd> next;
    RewardedAd::Load(sdk, kUnit, AdRequest{}, next.Callback());
    // Drops the test's own reference while the video is still showing. The reward and close events
    // must arrive all the same, so they cannot depend on the caller keeping the advert.
    first.ad.reset();
    sched.Advance(1);
    ASSERT_TRUE(next.ad);
    presenter_.Watch();
    sched.Advance(0);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(AdMobTest, SkippedVideoGivesNoRewardAndFailedShowsSayWhy) {
    ManualAdScheduler sched;
    AdSettings s = FixedSettings(1);
    MobileAds sdk(sched, presenter_, s);
    LoadResult<RewardedAd> a;
    RewardedAd::Load(sdk, kUnit, AdRequest{}, a.Callback());
    sched.Advance(1);
    ASSERT_TRUE(a.ad);
    int rewards = 0, closed = 0, failed = 0;
    a.ad->OnAdFullScreenContentClosed.Add([&] { ++closed; });
    a.ad->OnAdFullScreenContentFailed.Add([&](const AdError&) { ++failed; });
    a.ad->Show([&](const Reward&) { ++rewards; });
    // A skipped video still closes, but it earns nothing. The advert is used up by then, so the
    // second Show must report a failure and leave the close count at 1.
    presenter_.Skip();
    a.ad->Show([&](const Reward&) { ++rewards; });  // a second show of the same advert
    sched.Advance(0);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 1);

    // Shows that fail by setting, and while another advert is up.
    std::vector<std::string> sets = {"ads.admob.interstitial.showFail=1"};
    // Only showFail for interstitials changes. Fill stays at 1, so the load below still succeeds
    // and the failure appears at Show.
    ApplyAdOverrides(s, sets);
    sdk.SetSettings(s);
    LoadResult<InterstitialAd> i;
    InterstitialAd::Load(sdk, kUnit, AdRequest{}, i.Callback());
    sched.Advance(1);
    ASSERT_TRUE(i.ad);
    int iFailed = 0;
    i.ad->OnAdFullScreenContentFailed.Add([&](const AdError&) { ++iFailed; });
    i.ad->Show();
    sched.Advance(0);
    EXPECT_EQ(iFailed, 1);
    EXPECT_FALSE(presenter_.OnScreen());
}

TEST_F(AdMobTest, BannerShowsItselfWhenLoadedOnTheMainThread) {
    ManualAdScheduler sched(ManualAdScheduler::RunOn::Worker);
    MobileAds sdk(sched, presenter_, FixedSettings(1));
    auto banner = BannerView::Create(sdk, "ca-app-pub-3940256099942544/6300978111", kStandardBanner,
                                     AdPosition::Top);
    std::atomic<int> loaded{0};
    banner->OnBannerAdLoaded.Add([&] { ++loaded; });
    banner->LoadAd(AdRequest{});
    sched.Advance(1);
    // The loaded event has already fired on the worker, but the drawing is posted and appears only
    // after Drain.
    EXPECT_EQ(loaded.load(), 1);
    EXPECT_TRUE(presenter_.Banners().empty()) << "drawn off the main thread";
    MainThread::Drain();
    auto banners = presenter_.Banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].width, 320);
    EXPECT_EQ(banners[0].height, 50);
    EXPECT_EQ(banners[0].anchor, BannerAnchor::TopCenter);
    // Hiding keeps the loaded advert, so Show brings it back without another load. These calls
    // come from the main thread and take effect without a Drain.
    banner->Hide();
    EXPECT_TRUE(presenter_.Banners().empty());
    banner->Show();
    EXPECT_EQ(presenter_.Banners().size(), 1u);
    banner->Destroy();
    EXPECT_TRUE(presenter_.Banners().empty());
}

TEST_F(AdMobTest, NothingIsCalledOnceTheSdkIsGone) {
    ManualAdScheduler sched(ManualAdScheduler::RunOn::Worker);
    // Declared outside the inner scope so that a callback arriving late would still have a valid
    // counter to raise.
    std::atomic<int> calls{0};
    {
        MobileAds sdk(sched, presenter_, FixedSettings(1));
        sdk.Initialize([&] { ++calls; });
        InterstitialAd::Load(sdk, kUnit, AdRequest{}, [&](auto, auto) { ++calls; });
        auto banner = BannerView::Create(sdk, "b", kStandardBanner, AdPosition::Top);
        banner->OnBannerAdLoaded.Add([&] { ++calls; });
        banner->LoadAd(AdRequest{});
    }
    // The answers were due after 0.5 s, so 5 s passes their time with the SDK already destroyed.
    // Drain then gives any posted banner display its chance to run.
    sched.Advance(5);
    MainThread::Drain();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(presenter_.Banners().empty());
}

}  // namespace
}  // namespace wm::sdk::admob
