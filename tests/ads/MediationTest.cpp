// The mediation manager through the real game and the network stand-ins: counting of
// failures, retries 2 s after each, the rotation of networks, and the rewarded-video request.
#include "tests/ads/AdsTestUtil.h"

namespace wm::test {
namespace {

using sdk::AdKind;

struct KindState {
    ADS_Networks network;
    int count;
    float at;  // game time when this state began
    bool operator==(const KindState& o) const { return network == o.network && count == o.count; }
};

// The interstitial's (network, count) each time it changes, while running `seconds`.
std::vector<KindState> TraceInterstitial(AdGame& a, float seconds) {
    std::vector<KindState> trace{
        {a.m().CurrentInterstitialAd, a.m().InterstitialAds_Faild_Count, a.now()}};
    a.RunUntil(
        [&] {
            KindState s{a.m().CurrentInterstitialAd, a.m().InterstitialAds_Faild_Count, a.now()};
            if (!(s == trace.back())) trace.push_back(s);
            return false;
        },
        seconds);
    return trace;
}

TEST(Mediation, ThreeFailuresRetryOnTheSameNetworkTheFourthMovesOn) {
    AdGame a({}, [](AdServices& s) {
        s.admob->ScriptLoads(AdKind::Interstitial, {kNoFill, kNoFill, kNoFill, kNoFill});
    });
    auto trace = TraceInterstitial(a, 13.f);
    std::vector<KindState> expected{{ADS_Networks::Admob, 0, 0},
                                    {ADS_Networks::Admob, 1, 0},
                                    {ADS_Networks::Admob, 2, 0},
                                    {ADS_Networks::Admob, 3, 0},
                                    {ADS_Networks::EngineAds, 0, 0}};
    ASSERT_EQ(trace, expected);
    // Each step: the load's 0.5 s, then the routine's 2 s wait (give or take the frames that
    // carry the answer to the main thread).
    for (size_t i = 2; i < trace.size(); ++i)
        EXPECT_NEAR(trace[i].at - trace[i - 1].at, 2.5f, 0.1f) << "step " << i;
    // The first request and three retries went to AdMob; the load after the switch to the
    // engine network, whose placement is ready, did not fail.
    EXPECT_EQ(AdGame::LogCount("ads/admob: interstitial requested"), 4);
    a.g.Wait(4.f);
    EXPECT_EQ(a.m().CurrentInterstitialAd, ADS_Networks::EngineAds);
    EXPECT_EQ(a.m().InterstitialAds_Faild_Count, 0);
}

TEST(Mediation, TwoFailuresWithinTwoSecondsCountOnce) {
    // The start-up load fails at 1.5 s; a readiness query at 1.2 s asks AdMob for a second
    // load, which fails at 1.7 s and restarts the routine.
    AdGame a({}, [](AdServices& s) {
        s.admob->ScriptLoads(AdKind::Rewarded, {kNoFill, kNoFill, kNoFill});
    });
    a.RunTo(1.2f);
    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    a.RunTo(3.6f);  // the first routine would have counted at about 3.55 s
    EXPECT_EQ(a.m().Reward_Faild_Count, 0);
    a.RunTo(3.9f);
    EXPECT_EQ(a.m().Reward_Faild_Count, 1);
    a.RunTo(6.f);  // the retry fails at 4.2 s and counts at 6.2 s
    EXPECT_EQ(a.m().Reward_Faild_Count, 1);
    EXPECT_EQ(a.m().CurrentRewardAd, ADS_Networks::Admob);
}

TEST(Mediation, ASuccessDoesNotResetTheCount) {
    AdGame a({}, [](AdServices& s) {
        s.admob->ScriptLoads(AdKind::Interstitial, {kNoFill, kNoFill, kFill, kNoFill, kNoFill});
    });
    a.RunTo(7.f);  // two counted failures, then the third load filled
    EXPECT_EQ(a.m().InterstitialAds_Faild_Count, 2);
    ASSERT_TRUE(AdLoaded(ADS_Networks::Admob, ADS_Type::Intertitial));
    a.m().ShowInterstitialAds();
    ASSERT_TRUE(AdScreens::I->OnScreen());
    a.g.Do("ad close");
    a.RunTo(11.5f);
    EXPECT_EQ(a.m().InterstitialAds_Faild_Count, 3);
    EXPECT_EQ(a.m().CurrentInterstitialAd, ADS_Networks::Admob);
    a.RunTo(12.5f);
    EXPECT_EQ(a.m().CurrentInterstitialAd, ADS_Networks::EngineAds);
    EXPECT_EQ(a.m().InterstitialAds_Faild_Count, 0);
}

TEST(Mediation, BannerFailuresMoveOnlyTheBanner) {
    AdGame a({"ads.admob.banner.fill=0"});
    a.RunTo(12.f);
    EXPECT_EQ(a.m().CurrentBannerAd, ADS_Networks::EngineAds);
    EXPECT_EQ(a.m().BannerAds_Faild_Count, 0);
    EXPECT_EQ(a.m().CurrentInterstitialAd, ADS_Networks::Admob);
    EXPECT_EQ(a.m().CurrentRewardAd, ADS_Networks::Admob);
    EXPECT_EQ(a.m().InterstitialAds_Faild_Count, 0);
    EXPECT_EQ(a.m().Reward_Faild_Count, 0);
    // The engine network's banner placement was ready, so its banner is up in the strip.
    auto banner = AdScreens::I->BannerShown();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->network, sdk::AdNetwork::EngineAds);
    EXPECT_EQ(banner->unitId, "Banner_Android");
}

TEST(Mediation, RotationFromFbGoesToAdmob) {
    AdGame a({"ads.fb.interstitial.fill=0"});
    a.m().CurrentInterstitialAd = ADS_Networks::Fb;  // a scene setting, before the start-up
    auto trace = TraceInterstitial(a, 13.f);
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[3], (KindState{ADS_Networks::Fb, 3, 0}));
    EXPECT_EQ(trace[4], (KindState{ADS_Networks::Admob, 0, 0}));
    EXPECT_EQ(AdGame::LogCount("Interstitial ad failed to load with error: No fill"), 4);
    EXPECT_EQ(AdGame::LogCount("ads/admob: interstitial requested"), 1);  // the retry after it
}

TEST(Mediation, AnOutOfRangeNetworkDoesNothingAndRotatesToAdmob) {
    AdGame a;
    const auto bad = static_cast<ADS_Networks>(7);
    a.m().CurrentRewardAd = bad;
    a.g.Wait(2.f);
    EXPECT_EQ(AdGame::LogCount("ads/admob: rewarded requested"), 0);
    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    EXPECT_TRUE(probe.calls.empty());  // no network to ask, so no answer at all
    // Failures still count and rotate (as an adapter would report them).
    for (int i = 0; i < 4; ++i) {
        a.m().FailToLoadReward();
        a.g.Wait(2.1f);
    }
    EXPECT_EQ(a.m().CurrentRewardAd, ADS_Networks::Admob);
    EXPECT_EQ(a.m().Reward_Faild_Count, 0);
    EXPECT_EQ(AdGame::LogCount("ads/admob: rewarded requested"), 1);  // the retry, on AdMob
}

TEST(Mediation, EveryNetworkFailingRetriesForeverVisitingAllThree) {
    AdGame a({"ads.all.fill=0"});
    auto trace = TraceInterstitial(a, 40.f);
    std::vector<ADS_Networks> visited;
    for (auto& s : trace)
        if (visited.empty() || visited.back() != s.network) visited.push_back(s.network);
    EXPECT_EQ(visited, (std::vector<ADS_Networks>{ADS_Networks::Admob, ADS_Networks::EngineAds,
                                                  ADS_Networks::Fb, ADS_Networks::Admob}));
    // 2 s after each failure, plus the network's own failure time (0.5 s; the engine
    // network's 1 s readiness check).
    for (size_t i = 1; i < trace.size(); ++i) {
        float expected = trace[i - 1].network == ADS_Networks::EngineAds ? 3.f : 2.5f;
        if (i == 1) continue;  // the first step also holds the 1 s start-up delay
        EXPECT_NEAR(trace[i].at - trace[i - 1].at, expected, 0.1f) << "step " << i;
    }
}

TEST(Mediation, NothingReadyAnswersFalseAtOnceAndAsksAdmobToLoad) {
    // AdMob is slow; the other two networks have a video ready.
    AdGame a({"ads.admob.rewarded.latencyMin=60", "ads.admob.rewarded.latencyMax=60"});
    a.g.Wait(1.5f);
    FBAds::Instance->LoadRewardAds();
    a.g.Wait(1.f);
    ASSERT_TRUE(AdLoaded(ADS_Networks::Fb, ADS_Type::Reward));
    ASSERT_TRUE(AdLoaded(ADS_Networks::EngineAds, ADS_Type::Reward));
    int admobLoads = AdGame::LogCount("ads/admob: rewarded requested");

    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    EXPECT_EQ(probe.calls, std::vector<bool>{false});  // before ShowRewardAds returned
    EXPECT_EQ(AdGame::LogCount("ads/admob: rewarded requested"), admobLoads + 1);
    EXPECT_FALSE(AdScreens::I->OnScreen());
    EXPECT_TRUE(AdLoaded(ADS_Networks::Fb, ADS_Type::Reward));  // not tried
    EXPECT_TRUE(AdLoaded(ADS_Networks::EngineAds, ADS_Type::Reward));
    EXPECT_EQ(a.m().CurrentRewardAd, ADS_Networks::Admob);
    EXPECT_TRUE(a.m().CallBack);  // held until the next request replaces it
    a.g.Wait(1.f);
    EXPECT_EQ(probe.calls, std::vector<bool>{false});
}

TEST(Mediation, ASecondRequestTakesOverTheReward) {
    AdGame a;
    a.g.Wait(2.f);
    ASSERT_TRUE(AdLoaded(ADS_Networks::Admob, ADS_Type::Reward));
    RewardProbe first, second;
    a.m().ShowRewardAds(first.Callback());
    ASSERT_TRUE(AdScreens::I->OnScreen());
    // The next AdMob video was only just requested: nothing ready, so "false" at once...
    a.m().ShowRewardAds(second.Callback());
    EXPECT_EQ(second.calls, std::vector<bool>{false});
    // ...and the video on screen pays the request that holds the callback now.
    a.g.Do("ad watch");
    a.g.Frames(3);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(a.m().CallBack);
}

}  // namespace
}  // namespace wm::test
