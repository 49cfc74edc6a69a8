/*
 * Checks a placement-based advert SDK whose state and notifications move separately. Advancing the
 * scheduler finishes initialization and loads, which changes what IsReady answers, while listeners
 * hear of it only when the game calls Tick. Show consumes a ready placement and hands the advert
 * to the presenter, and the user's act there comes back as a finish event on a later Tick. Tests
 * therefore advance, check readiness, tick, and then compare the listener's log.
 */
#include "engine/sdk/ads/EngineAdsSdk.h"
#include "tests/sdk_ads/AdTestUtil.h"

namespace wm::sdk::engineads {
namespace {

using test::AdTest;
using test::FixedSettings;

const std::string kBanner = "Banner_Android";
const std::string kInter = "Interstitial_Android";
const std::string kReward = "Rewarded_Android";

// Turns each callback into one line of text, such as "ready Rewarded_Android", so a test can
// compare order, placement and result in a single check.
struct RecordingListener : IListener {
    std::vector<std::string> log;
    void OnAdsReady(const std::string& id) override { log.push_back("ready " + id); }
    void OnAdsError(const std::string& m) override { log.push_back("error " + m); }
    void OnAdsStart(const std::string& id) override { log.push_back("start " + id); }
    void OnAdsFinish(const std::string& id, ShowResult r) override {
        // The enum value is the index, so ShowResult must keep failed, skipped and finished at 0,
        // 1 and 2.
        const char* names[] = {"failed", "skipped", "finished"};
        log.push_back("finish " + id + " " + names[static_cast<int>(r)]);
    }
    // Matches a whole line exactly. It suits tests where other events may be in the log as well.
    bool Has(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

class EngineAdsTest : public AdTest {
  protected:
    HeadlessAdPresenter presenter_;
    ManualAdScheduler sched_;
    // Advertisement is given this object's address. Each test's Advertisement is a local, so it is
    // gone before the listener is.
    RecordingListener listener_;
};

TEST_F(EngineAdsTest, ReadinessFollowsTheLoadAndListenersHearOnlyOnTick) {
    Advertisement ads(sched_, presenter_, FixedSettings(1, 1.5));
    ads.Initialize("", true, true);
    ads.AddListener(&listener_);
    ads.Load(kReward);  // before the SDK is ready: waits for it
    // The clock stands at 1.25 s, short of the 1.5 s latency. The next step takes it to 1.75 s,
    // which leaves 0.25 s for initialization before the waiting load starts.
    sched_.Advance(0.25 + 1.0);
    EXPECT_FALSE(ads.IsReady(kReward)) << "a 1 s readiness check sees it not ready yet";
    sched_.Advance(0.5);
    EXPECT_TRUE(ads.IsReady(kReward));
    EXPECT_FALSE(ads.IsReady(kInter)) << "per-placement loading: only what was loaded";
    EXPECT_TRUE(listener_.log.empty()) << "notified before the frame's Tick";
    EXPECT_EQ(ads.Tick(), 1);
    EXPECT_EQ(listener_.log, std::vector<std::string>{"ready " + kReward});
}

TEST_F(EngineAdsTest, WithoutPerPlacementLoadingEveryPlacementLoadsAtStart) {
    Advertisement ads(sched_, presenter_, FixedSettings(1));
    // The third argument is left out, so no Load calls are needed. The game id is filled in
    // because test mode is off.
    ads.Initialize("1234567", false);
    sched_.Advance(1);
    for (const auto& id : {kBanner, kInter, kReward}) EXPECT_TRUE(ads.IsReady(id)) << id;
    ads.SetBannerPosition(BannerAnchor::TopCenter);
    ads.ShowBanner(kBanner);
    auto banners = presenter_.Banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].network, AdNetwork::EngineAds);
    EXPECT_EQ(banners[0].anchor, BannerAnchor::TopCenter);
    ads.HideBanner();
    EXPECT_TRUE(presenter_.Banners().empty());
    EXPECT_TRUE(ads.IsReady(kBanner)) << "hidden, not destroyed";
}

TEST_F(EngineAdsTest, NoFillKeepsPlacementsUnreadyAndReportsErrors) {
    AdSettings s = FixedSettings(0);
    Advertisement ads(sched_, presenter_, s);
    ads.AddListener(&listener_);
    ads.Initialize("", true);
    sched_.Advance(1);
    for (const auto& id : {kBanner, kInter, kReward}) EXPECT_FALSE(ads.IsReady(id)) << id;
    ads.Tick();
    EXPECT_TRUE(listener_.Has("error No fill for placement 'Rewarded_Android'."));
    // Asking for a banner that has not loaded must draw nothing.
    ads.ShowBanner(kBanner);
    EXPECT_TRUE(presenter_.Banners().empty());
    // The SDK keeps retrying by itself; once the network fills, the banner becomes ready.
    std::vector<std::string> fill = {"ads.all.fill=1"};
    ApplyAdOverrides(s, fill);
    ads.SetSettings(s);
    // No Load is called after the settings change, so the 6 s must cover the wait for the SDK's
    // own retry and the 0.5 s latency of the new answer.
    sched_.Advance(6);
    EXPECT_TRUE(ads.IsReady(kBanner));
}

TEST_F(EngineAdsTest, ShowResultsFollowWhatTheUserDid) {
    Advertisement ads(sched_, presenter_, FixedSettings(1));
    ads.AddListener(&listener_);
    ads.Initialize("", true, true);
    struct Case {
        std::string placement;
        // A pointer to member lets each row name the user's act, which the loop then calls on the
        // presenter.
        bool (HeadlessAdPresenter::*act)();
        const char* result;
    };
    const Case cases[] = {
        {kReward, &HeadlessAdPresenter::Watch, "finished"},
        {kReward, &HeadlessAdPresenter::Skip, "skipped"},
        {kInter, &HeadlessAdPresenter::Close, "finished"},
    };
    for (const Case& c : cases) {
        listener_.log.clear();
        ads.Load(c.placement);
        // In the first pass this second has to cover initialization as well as the 0.5 s load.
        sched_.Advance(1);
        ASSERT_TRUE(ads.IsReady(c.placement));
        ads.Show(c.placement);
        EXPECT_FALSE(ads.IsReady(c.placement)) << "a show consumes the advert";
        // Delivers "ready" and "start" before the user acts, and the Tick after the act delivers
        // "finish". The scheduler does not advance in between.
        ads.Tick();
        (presenter_.*c.act)();
        ads.Tick();
        EXPECT_EQ(listener_.log,
                  (std::vector<std::string>{"ready " + c.placement, "start " + c.placement,
                                            "finish " + c.placement + " " + c.result}));
    }
    listener_.log.clear();
    // The rewarded advert was last used up in the second case and not loaded again. A refused show
    // still ends in a finish event, with the result "failed".
    ads.Show(kReward);  // not ready
    ads.Show("Nowhere");
    ads.Tick();
    EXPECT_TRUE(listener_.Has("finish " + kReward + " failed"));
    EXPECT_TRUE(listener_.Has("finish Nowhere failed"));
    EXPECT_FALSE(presenter_.OnScreen());
}

TEST_F(EngineAdsTest, RemovedListenerIsNotNotified) {
    // Declared before the Advertisement, so it is destroyed after it.
    RecordingListener other;
    Advertisement ads(sched_, presenter_, FixedSettings(1));
    ads.AddListener(&listener_);
    ads.AddListener(&other);
    ads.Initialize("", true, true);
    ads.Load(kInter);
    sched_.Advance(1);
    // The ready event is already waiting at this point, so removal must also hold for events that
    // happened before it but were not yet delivered.
    ads.RemoveListener(&listener_);
    ads.Tick();
    EXPECT_TRUE(listener_.log.empty());
    EXPECT_EQ(other.log.size(), 1u);
}

TEST_F(EngineAdsTest, EmptyGameIdFailsOutsideTestMode) {
    Advertisement ads(sched_, presenter_, FixedSettings(1));
    ads.AddListener(&listener_);
    // The other tests pass an empty id with test mode on, which is accepted. Here it is off, so
    // initialization fails and the waiting load never makes the placement ready, although fill is
    // 1.
    ads.Initialize("", false, true);
    ads.Load(kReward);
    sched_.Advance(2);
    ads.Tick();
    EXPECT_FALSE(ads.IsInitialized());
    EXPECT_FALSE(ads.IsReady(kReward));
    EXPECT_TRUE(listener_.Has("error Initialization failed: the game id is empty."));
}

}  // namespace
}  // namespace wm::sdk::engineads
