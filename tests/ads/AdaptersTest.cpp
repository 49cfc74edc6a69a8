// The three network adapters through the real game: rewards (watched, skipped, failed shows,
// shown adverts replaced by the next request), the hand-over of SDK events to the main
// thread, and each adapter's own handling.
#include <atomic>

#include "game/core/Helper.h"
#include "tests/ads/AdsTestUtil.h"

namespace wm::test {
namespace {

using sdk::AdKind;

enum class UserDoes { Watch, Skip, ShowFails };

struct RewardCase {
    const char* name;
    ADS_Networks network;
    UserDoes action;
    std::vector<bool> expected;
};

void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class RewardedVideo : public ::testing::TestWithParam<RewardCase> {};

// The rewarded network is set before the start-up load, so that load goes to it.
TEST_P(RewardedVideo, PaysOnlyWhenWatchedToTheEnd) {
    const RewardCase& c = GetParam();
    std::vector<std::string> settings;
    if (c.action == UserDoes::ShowFails)
        settings.push_back(fmt::format("ads.{}.rewarded.showFail=1",
                                       sdk::NetworkKey(static_cast<sdk::AdNetwork>(c.network))));
    AdGame a(settings);
    a.m().CurrentRewardAd = c.network;
    ASSERT_TRUE(a.RunUntil([&] { return AdLoaded(c.network, ADS_Type::Reward); }, 4.f));
    a.g.Wait(0.5f);

    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_EQ(AdScreens::I->OnScreen().has_value(), c.action != UserDoes::ShowFails);
    // Long enough for every adapter's next request (FB's comes 2 s after the show) to
    // replace the advert on screen in the adapter's fields.
    a.g.Wait(3.f);
    if (c.network == ADS_Networks::Fb) {
        EXPECT_EQ(AdGame::LogCount("RewardedVideo ad loaded."), 2);
    }
    if (c.action == UserDoes::Watch) a.g.Do("ad watch");
    if (c.action == UserDoes::Skip) a.g.Do("ad skip");
    a.g.Frames(3);
    EXPECT_EQ(probe.calls, c.expected);
    EXPECT_FALSE(probe.offMainThread);
    EXPECT_FALSE(AdScreens::I->OnScreen());
    a.g.Wait(1.f);
    EXPECT_EQ(probe.calls, c.expected);  // once, and nothing late
}

INSTANTIATE_TEST_SUITE_P(
    Networks, RewardedVideo,
    ::testing::Values(RewardCase{"AdmobWatched", ADS_Networks::Admob, UserDoes::Watch, {true}},
                      RewardCase{"AdmobSkipped", ADS_Networks::Admob, UserDoes::Skip, {}},
                      RewardCase{"AdmobShowFails", ADS_Networks::Admob, UserDoes::ShowFails, {}},
                      RewardCase{"EngineWatched", ADS_Networks::EngineAds, UserDoes::Watch, {true}},
                      RewardCase{"EngineSkipped", ADS_Networks::EngineAds, UserDoes::Skip, {}},
                      RewardCase{
                          "EngineShowFails", ADS_Networks::EngineAds, UserDoes::ShowFails, {}},
                      RewardCase{"FbWatched", ADS_Networks::Fb, UserDoes::Watch, {true}},
                      RewardCase{"FbSkipped", ADS_Networks::Fb, UserDoes::Skip, {}},
                      RewardCase{"FbShowFails", ADS_Networks::Fb, UserDoes::ShowFails, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Adapters, AdmobRewardReachesTheCallbackAfterTheShownAdvertWasReplaced) {
    AdGame a;
    a.g.Wait(2.f);
    const sdk::admob::RewardedAd* shown = AdMob::Instance->rewardedAd.get();
    ASSERT_NE(shown, nullptr);
    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    a.g.Wait(1.f);  // the next request has loaded into the field
    ASSERT_NE(AdMob::Instance->rewardedAd, nullptr);
    EXPECT_NE(AdMob::Instance->rewardedAd.get(), shown);
    a.g.Do("ad watch");
    a.g.Frames(3);
    EXPECT_EQ(probe.calls, std::vector<bool>{true});
}

TEST(Adapters, SdkThreadEventsReachGameStateOnlyOnTheMainThread) {
    // Only AdMob can make a video ready, and AdMob raises its events on its own thread.
    AdGame a({"ads.engine.rewarded.fill=0", "ads.admob.interstitial.fill=0"});
    std::atomic<bool> sdkOffMain{false};
    sdk::admob::RewardedAd::Load(*a.ads().admob, "probe", {}, [&](auto, auto) {
        if (!MainThread::IsMainThread()) sdkOffMain = true;
    });
    int raised = 0;
    bool raisedOffMain = false;
    auto token = Helper::VedioAdsLoaded.Subscribe([&] {
        ++raised;
        raisedOffMain |= !MainThread::IsMainThread();
    });
    ASSERT_TRUE(a.RunUntil([] { return bool(Helper::AdsIsLoaded); }, 3.f));
    EXPECT_TRUE(sdkOffMain);
    EXPECT_GE(raised, 1);
    EXPECT_FALSE(raisedOffMain);
    // Failures from the SDK thread start the manager's routine on the main thread (the
    // engine would refuse or race otherwise); counted 2 s after the first one.
    ASSERT_TRUE(a.RunUntil([&] { return a.m().InterstitialAds_Faild_Count == 1; }, 4.f));
    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    a.g.Do("ad watch");
    a.g.Frames(3);
    EXPECT_EQ(probe.calls, std::vector<bool>{true});
    EXPECT_FALSE(probe.offMainThread);
    Helper::VedioAdsLoaded.Unsubscribe(token);
}

TEST(Adapters, AdmobReadinessQueryLoadsEachTimeNothingIsLoaded) {
    AdGame a({"ads.engine.rewarded.fill=0"}, [](AdServices& s) {
        s.admob->ScriptLoads(AdKind::Rewarded, {kNoFill, kNoFill, kFill});
    });
    a.g.Wait(1.1f);  // the start-up load is under way
    EXPECT_FALSE(AdMob::Instance->IsRewardAdsLoaded());
    EXPECT_FALSE(AdMob::Instance->IsRewardAdsLoaded());
    EXPECT_EQ(AdGame::LogCount("ads/admob: rewarded requested"), 3);
    EXPECT_FALSE(Helper::AdsIsLoaded);
    a.g.Wait(1.f);
    EXPECT_TRUE(Helper::AdsIsLoaded);  // the third request filled
    EXPECT_TRUE(AdMob::Instance->IsRewardAdsLoaded());
}

TEST(Adapters, AdmobInterstitialShownBeforeAnyLoadRequestsOne) {
    AdGame a;
    AdMob::Instance->ShowIntertitialAds();
    EXPECT_FALSE(AdScreens::I->OnScreen());
    EXPECT_EQ(AdGame::LogCount("ads/admob: interstitial requested"), 1);
}

TEST(Adapters, EngineRewardedReadyAfterItsCheckCountsAFailureAndStillSetsTheFlag) {
    // Engine loads answer after 1.5 s. The start-up request (at 1 s) restarts the SDK's own
    // first load, so the placement becomes ready at 2.5 s, after the adapter's look at 2 s.
    AdGame a({"ads.engine.latencyMin=1.5", "ads.engine.latencyMax=1.5"});
    a.m().CurrentRewardAd = ADS_Networks::EngineAds;
    a.RunTo(2.3f);
    EXPECT_FALSE(Helper::AdsIsLoaded);
    EXPECT_EQ(a.m().Reward_Faild_Count, 0);  // reported, counted 2 s later
    a.RunTo(2.6f);
    EXPECT_TRUE(Helper::AdsIsLoaded);  // the ready notification
    a.RunTo(4.1f);
    EXPECT_EQ(a.m().Reward_Faild_Count, 1);
    a.RunTo(6.f);  // the retry finds the placement ready
    EXPECT_EQ(a.m().Reward_Faild_Count, 1);
    EXPECT_TRUE(AdLoaded(ADS_Networks::EngineAds, ADS_Type::Reward));
}

TEST(Adapters, FbRewardedCloseAndActivityLines) {
    AdGame a;
    a.m().CurrentRewardAd = ADS_Networks::Fb;
    a.g.Wait(2.f);
    ASSERT_TRUE(FBAds::Instance->isRewardedLoaded);
    EXPECT_EQ(AdGame::LogCount("RewardedVideo ad loaded."), 1);
    EXPECT_EQ(AdGame::LogCount("RewardedVideo ad logged impression."), 0);

    // The SDKs' own presenter, to tear an advert down without a close.
    a.ads().presenter.Set(nullptr);
    auto& headless = a.ads().presenter.Headless();
    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    EXPECT_FALSE(FBAds::Instance->isRewardedLoaded);
    ASSERT_TRUE(headless.Dismiss());
    a.g.Frames(2);
    EXPECT_EQ(AdGame::LogCount("Rewarded video activity destroyed without being closed first."), 1);
    EXPECT_EQ(AdGame::LogCount("Game should resume. User should not get a reward."), 1);
    EXPECT_EQ(AdGame::LogCount("RewardedVideo ad logged impression."), 1);

    a.g.Wait(3.f);  // LoadRewardAgain after 2 s, loaded 0.5 s later
    ASSERT_TRUE(FBAds::Instance->isRewardedLoaded);
    a.m().ShowRewardAds(probe.Callback());
    ASSERT_TRUE(headless.Skip());
    a.g.Frames(2);
    EXPECT_EQ(AdGame::LogCount("Rewarded video ad did close."), 1);
    EXPECT_TRUE(FBAds::Instance->didRewardedClose);

    a.g.Wait(3.f);
    ASSERT_TRUE(FBAds::Instance->isRewardedLoaded);
    a.m().ShowRewardAds(probe.Callback());
    ASSERT_TRUE(headless.Dismiss());
    a.g.Frames(2);
    // After the first close the lines are not written again.
    EXPECT_EQ(AdGame::LogCount("Rewarded video activity destroyed without being closed first."), 1);
    EXPECT_TRUE(probe.calls.empty());
}

TEST(Adapters, FbInterstitialShowRequestsTheNextAndCloseDisposesOnlyTheShownOne) {
    AdGame a;
    a.m().CurrentInterstitialAd = ADS_Networks::Fb;
    a.g.Wait(2.f);
    ASSERT_TRUE(FBAds::Instance->isInterstitialLoaded);
    auto shown = FBAds::Instance->interstitialAd;
    a.m().ShowInterstitialAds();
    ASSERT_TRUE(AdScreens::I->OnScreen());
    auto next = FBAds::Instance->interstitialAd;
    EXPECT_NE(next, shown);  // requested at once, while the first is up
    EXPECT_FALSE(FBAds::Instance->isInterstitialLoaded);
    a.g.Wait(1.f);
    EXPECT_TRUE(FBAds::Instance->isInterstitialLoaded);
    a.g.Do("ad close");
    a.g.Frames(2);
    EXPECT_EQ(AdGame::LogCount("Interstitial ad did close."), 1);
    EXPECT_TRUE(shown->IsDisposed());
    EXPECT_FALSE(next->IsDisposed());
    a.m().ShowInterstitialAds();  // the next one shows at the next opportunity
    ASSERT_TRUE(AdScreens::I->OnScreen());
    EXPECT_EQ(AdScreens::I->OnScreen()->network, sdk::AdNetwork::Fb);
}

TEST(Adapters, FbSecondBannerDisposesTheFirst) {
    AdGame a;
    FBAds::Instance->ShowBannerAds();
    auto first = FBAds::Instance->adView;
    a.g.Wait(1.f);
    EXPECT_EQ(AdGame::LogCount("Banner loaded."), 1);
    FBAds::Instance->ShowBannerAds();
    EXPECT_TRUE(first->IsDisposed());
    EXPECT_NE(FBAds::Instance->adView, first);
}

}  // namespace
}  // namespace wm::test
