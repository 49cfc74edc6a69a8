/*
 * Takes interstitials, rewarded videos and a banner through loading, showing and disposal, with a
 * hand-driven clock and a headless presenter. LoadAd leaves an answer with the scheduler, Advance
 * runs it on a worker thread, and DrainOnMainThread then calls the callbacks that Listen attached,
 * which write to heard_. A test must therefore advance and then drain before it reads heard_. The
 * shared host_ pointer decides whether a registered advert may still report.
 */
#include <thread>

#include "engine/sdk/ads/FbAdsSdk.h"
#include "tests/sdk_ads/AdTestUtil.h"

namespace wm::sdk::fb {
namespace {

using test::AdTest;
using test::FixedSettings;

const std::string kInter = "CAROUSEL_IMG_SQUARE_APP_INSTALL#your-placement-id";
const std::string kReward = "VID_HD_9_16_39S_APP_INSTALL#your-placement-id";

class FbAdsTest : public AdTest {
  protected:
    HeadlessAdPresenter presenter_;
    // Answers run off the test thread, so the main-thread check in Listen would catch a callback
    // that skipped the drain.
    ManualAdScheduler sched_{ManualAdScheduler::RunOn::Worker};
    std::shared_ptr<bool> host_ = std::make_shared<bool>(true);  // stands in for a scene object
    std::vector<std::string> heard_;                             // main thread only

    // The closure holds a weak pointer, so it does not keep the host alive itself: once host_ is
    // reset, guards handed out earlier return false.
    HostAlive Host() {
        return [w = std::weak_ptr<bool>(host_)] { return !w.expired(); };
    }
    // Registers and records every notification of `ad` into heard_.
    template <class T>
    void Listen(const std::shared_ptr<T>& ad) {
        ad->RegisterWithHost(Host());
        auto rec = [this](const std::string& what) {
            return [this, what] {
                EXPECT_TRUE(MainThread::IsMainThread());
                heard_.push_back(what);
            };
        };
        ad->onLoaded = rec("loaded");
        ad->onError = [this](const std::string& e) { heard_.push_back("error " + e); };
        ad->onImpression = rec("impression");
        ad->onClosed = rec("closed");
        ad->onActivityDestroyed = rec("destroyed");
        // The branch is resolved at compile time, so onCompleted is touched for rewarded videos
        // alone.
        if constexpr (std::is_same_v<T, RewardedVideoAd>) ad->onCompleted = rec("completed");
    }
};

TEST_F(FbAdsTest, NotificationsWaitForTheDrainAndDieWithTheHost) {
    // Fill 1 makes loads succeed, with the default latency of 0.5 s; Advance(1) below therefore
    // goes past the answer.
    AudienceNetwork sdk(sched_, presenter_, FixedSettings(1));
    sdk.Initialize();
    auto ad = InterstitialAd::Create(sdk, kInter);
    Listen(ad);
    ad->LoadAd();
    sched_.Advance(1);
    EXPECT_TRUE(ad->IsValid());
    EXPECT_TRUE(heard_.empty());
    EXPECT_EQ(sdk.DrainOnMainThread(), 1);
    EXPECT_EQ(heard_, std::vector<std::string>{"loaded"});

    // The host goes while a notification is queued: it is dropped.
    auto again = InterstitialAd::Create(sdk, kInter);
    Listen(again);
    again->LoadAd();
    sched_.Advance(1);
    // This drops the sole strong reference. The advert itself is still held by `again`, so it is
    // the host guard that silences it.
    host_.reset();
    heard_.clear();
    sdk.DrainOnMainThread();
    EXPECT_TRUE(heard_.empty());
}

TEST_F(FbAdsTest, UnregisteredAndDisposedObjectsHearNothing) {
    AudienceNetwork sdk(sched_, presenter_, FixedSettings(1));
    sdk.Initialize();
    auto unregistered = InterstitialAd::Create(sdk, kInter);
    unregistered->onLoaded = [this] { heard_.push_back("unregistered"); };
    unregistered->LoadAd();
    auto disposed = InterstitialAd::Create(sdk, kInter);
    Listen(disposed);
    disposed->LoadAd();
    sched_.Advance(1);
    // The load has been answered by now but not drained, so this covers disposal with a
    // notification still waiting.
    disposed->Dispose();
    sdk.DrainOnMainThread();
    EXPECT_TRUE(heard_.empty());
    EXPECT_FALSE(disposed->IsValid());
}

TEST_F(FbAdsTest, FailedLoadReportsTheErrorText) {
    AudienceNetwork sdk(sched_, presenter_, FixedSettings(0));
    // The SDK state counts at the moment of LoadAd: initializing afterwards does not rescue this
    // load, which reports its own error ahead of the "No fill" of the second advert.
    auto early = RewardedVideoAd::Create(sdk, kReward);
    Listen(early);
    early->LoadAd();  // before Initialize
    sdk.Initialize();
    auto ad = RewardedVideoAd::Create(sdk, kReward);
    Listen(ad);
    ad->LoadAd();
    sched_.Advance(1);
    sdk.DrainOnMainThread();
    EXPECT_EQ(heard_, (std::vector<std::string>{"error Audience Network is not initialized",
                                                "error No fill"}));
    EXPECT_FALSE(ad->Show());
}

TEST_F(FbAdsTest, FullScreenNotificationsFollowTheUser) {
    AudienceNetwork sdk(sched_, presenter_, FixedSettings(1));
    sdk.Initialize();
    struct Case {
        bool rewarded;
        bool (HeadlessAdPresenter::*act)();
        std::vector<std::string> expect;
    };
    // Watching to the end is what earns "completed"; Skip still gives "closed", while Dismiss goes
    // straight to "destroyed".
    const Case cases[] = {
        {true, &HeadlessAdPresenter::Watch, {"impression", "completed", "closed", "destroyed"}},
        {true, &HeadlessAdPresenter::Skip, {"impression", "closed", "destroyed"}},
        {true, &HeadlessAdPresenter::Dismiss, {"impression", "destroyed"}},
        {false, &HeadlessAdPresenter::Close, {"impression", "closed", "destroyed"}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<AdObject> ad;
        if (c.rewarded) {
            auto r = RewardedVideoAd::Create(sdk, kReward);
            Listen(r);
            ad = r;
        } else {
            auto i = InterstitialAd::Create(sdk, kInter);
            Listen(i);
            ad = i;
        }
        ad->LoadAd();
        sched_.Advance(1);
        sdk.DrainOnMainThread();
        // Removes "loaded", so the comparison below covers the show alone.
        heard_.clear();
        // The casts are unchecked, but c.rewarded also chose the type created above, so they match
        // the object.
        bool shown = c.rewarded ? std::static_pointer_cast<RewardedVideoAd>(ad)->Show()
                                : std::static_pointer_cast<InterstitialAd>(ad)->Show();
        ASSERT_TRUE(shown);
        EXPECT_FALSE(ad->IsValid()) << "shown adverts are used up";
        // The caller replaces its only handle; the advert on screen still reports.
        ad.reset();
        (presenter_.*c.act)();
        sdk.DrainOnMainThread();
        EXPECT_EQ(heard_, c.expect);
    }
}

TEST_F(FbAdsTest, BannerSpansTheTopAndDisposeTakesItOff) {
    AudienceNetwork sdk(sched_, presenter_, FixedSettings(1));
    sdk.Initialize();
    auto view =
        AdView::Create(sdk, "IMG_16_9_APP_INSTALL#your-placement-id", AdSize::BannerHeight50);
    view->RegisterWithHost(Host());
    EXPECT_FALSE(view->Show(AdPosition::Top)) << "not loaded yet";
    view->LoadAd();
    sched_.Advance(1);
    // No drain comes before this: Show needs the load to be answered, not its notification to be
    // delivered.
    ASSERT_TRUE(view->Show(AdPosition::Top));
    auto banners = presenter_.Banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].height, 50);
    EXPECT_EQ(banners[0].width, 0);  // full width
    EXPECT_EQ(banners[0].anchor, BannerAnchor::TopCenter);
    view->Dispose();
    EXPECT_TRUE(presenter_.Banners().empty());
}

}  // namespace
}  // namespace wm::sdk::fb
