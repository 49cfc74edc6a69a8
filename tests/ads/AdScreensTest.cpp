// The test adverts on screen and the driver's view of them: the banner strip, full-screen
// adverts that take every press, the video countdown with skip and reward, survival across a
// reload, and the `ad` command and "ads" state section.
#include "engine/ui/Ui.h"
#include "tests/ads/AdsTestUtil.h"

namespace wm::test {
namespace {

// The object of that name anywhere below `root`.
GameObject* Named(const Transform& root, std::string_view name) {
    for (Transform* c : root.children()) {
        if (c->gameObject().name() == name) return &c->gameObject();
        if (GameObject* go = Named(*c, name)) return go;
    }
    return nullptr;
}

bool Shown(std::string_view name) {
    GameObject* go = Named(AdScreens::I->transform(), name);
    return go && go->activeInHierarchy();
}

TEST(AdScreens, BannerStripAtTheTopOnceTheBannerLoads) {
    AdGame a;
    EXPECT_FALSE(Shown("AdBanner"));
    a.g.Wait(2.f);
    ASSERT_TRUE(Shown("AdBanner"));
    auto banner = AdScreens::I->BannerShown();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->network, sdk::AdNetwork::AdMob);
    EXPECT_EQ(banner->unitId, AdMob::Instance->BannerlId);
    Vec2 corners[4];
    AsRect(*Named(AdScreens::I->transform(), "AdBanner"))->GetWorldCorners(corners);
    // Interface space is y up: the strip spans the top 112 units of the 720 x 1280 canvas.
    EXPECT_NEAR(corners[1].x, 0.f, 0.01f);
    EXPECT_NEAR(corners[1].y, 1280.f, 0.01f);
    EXPECT_NEAR(corners[3].x, 720.f, 0.01f);
    EXPECT_NEAR(corners[3].y, 1280.f - 112.f, 0.01f);
    EXPECT_EQ(a.g.driver->Section("ads")["banner"]["network"], "Admob");
}

TEST(AdScreens, InterstitialTakesEveryPressUntilClosed) {
    AdGame a;
    a.g.Wait(2.f);
    a.m().ShowInterstitialAds();
    ASSERT_TRUE(Shown("AdFullScreen"));
    EXPECT_TRUE(Shown("AdCloseButton"));
    EXPECT_FALSE(Shown("AdSkipButton"));
    // The game's buttons are covered; a press anywhere lands on the advert.
    EXPECT_NE(a.g.Try("tap StartButton"), "");
    for (Vec2 p : {Vec2{360, 640}, Vec2{360, 1000}, Vec2{40, 1240}}) {
        GameObject* top = a.g.app->events().RaycastTop(CanvasFromTopLeft(p));
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->transform().IsChildOf(&AdScreens::I->transform())) << top->name();
    }
    a.g.Do("tap AdCloseButton");
    EXPECT_FALSE(AdScreens::I->OnScreen());
    EXPECT_FALSE(Shown("AdFullScreen"));
    a.g.Do("tap StartButton");
    EXPECT_TRUE(a.g.ScreenShown("GamePlayPanel"));
}

TEST(AdScreens, VideoCountsDownThenPaysAndOffersTheClose) {
    AdGame a;
    a.g.Wait(2.f);
    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    ASSERT_TRUE(Shown("AdFullScreen"));
    EXPECT_TRUE(Shown("AdSkipButton"));
    EXPECT_FALSE(Shown("AdCloseButton"));
    EXPECT_NEAR(AdScreens::I->SecondsLeft(), 5.0, 0.05);
    Time::SetTimeScale(0.3f);  // the game slowed down: the video still runs in real time
    a.g.Wait(2.f);
    EXPECT_NEAR(AdScreens::I->SecondsLeft(), 3.0, 0.05);
    EXPECT_TRUE(probe.calls.empty());
    a.g.Wait(3.2f);
    // Watched to the end: paid while the advert is still up; now it can be closed.
    EXPECT_EQ(probe.calls, std::vector<bool>{true});
    EXPECT_TRUE(AdScreens::I->OnScreen());
    EXPECT_FALSE(Shown("AdSkipButton"));
    EXPECT_TRUE(Shown("AdCloseButton"));
    a.g.Do("tap AdCloseButton");
    EXPECT_FALSE(AdScreens::I->OnScreen());
    a.g.Frames(3);
    EXPECT_EQ(probe.calls, std::vector<bool>{true});
}

TEST(AdScreens, SkippedVideoPaysNothing) {
    AdGame a;
    a.g.Wait(2.f);
    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    a.g.Wait(1.f);
    a.g.Do("tap AdSkipButton");
    EXPECT_FALSE(AdScreens::I->OnScreen());
    a.g.Wait(5.f);
    EXPECT_TRUE(probe.calls.empty());
}

TEST(AdScreens, AdvertAndAdLayerSurviveAReload) {
    AdGame a;
    a.g.Wait(2.f);
    AdsManager* manager = AdsManager::I.Get();
    AdMob* admob = AdMob::Instance.Get();
    EngineAdsManager* engine = EngineAdsManager::Instance.Get();
    FBAds* fb = FBAds::Instance.Get();
    AdScreens* screens = AdScreens::I.Get();
    a.m().CurrentBannerAd = ADS_Networks::Fb;
    a.m().InterstitialAds_Faild_Count = 2;
    RewardProbe probe;
    a.m().ShowRewardAds(probe.Callback());
    ASSERT_TRUE(screens->OnScreen());
    int loads = a.g.engine().sceneLoadCount();
    a.g.Do("key space");  // the advert takes the keyboard too: no restart
    EXPECT_EQ(a.g.engine().sceneLoadCount(), loads);
    a.g.engine().LoadScene(a.g.engine().activeScene().name());  // a reload all the same
    a.g.Frames(2);
    ASSERT_EQ(a.g.engine().sceneLoadCount(), loads + 1);
    EXPECT_EQ(AdsManager::I.Get(), manager);
    EXPECT_EQ(AdMob::Instance.Get(), admob);
    EXPECT_EQ(EngineAdsManager::Instance.Get(), engine);
    EXPECT_EQ(FBAds::Instance.Get(), fb);
    EXPECT_EQ(AdScreens::I.Get(), screens);
    EXPECT_EQ(a.g.engine().FindObjectsOfType<AdsManager>().size(), 1u);  // the copy went
    EXPECT_EQ(a.g.engine().FindObjectsOfType<AdScreens>().size(), 1u);
    EXPECT_EQ(a.m().CurrentBannerAd, ADS_Networks::Fb);
    EXPECT_EQ(a.m().InterstitialAds_Faild_Count, 2);
    EXPECT_TRUE(screens->OnScreen());
    a.g.Do("ad watch");
    a.g.Frames(3);
    EXPECT_EQ(probe.calls, std::vector<bool>{true});
}

TEST(AdScreens, DriverCommandAndStateSection) {
    AdGame a;
    EXPECT_EQ(a.g.Try("ad watch"), "no advert is on screen");
    EXPECT_EQ(a.g.Try("ad close"), "no advert is on screen");
    EXPECT_EQ(a.g.Try("ad"), "usage: ad watch|skip|close");
    EXPECT_EQ(a.g.Try("ad dance"), "usage: ad watch|skip|close");
    a.g.Wait(2.f);
    a.m().ShowInterstitialAds();
    auto s = a.g.State()["ads"];
    EXPECT_EQ(s["Banner"]["network"], "Admob");
    EXPECT_EQ(s["Intertitial"]["network"], "Admob");
    EXPECT_EQ(s["Reward"]["failures"], 0);
    // AdMob's interstitial was used by the show; the next one is on its way. The engine
    // network loads its placements by itself.
    EXPECT_EQ(s["Intertitial"]["loaded"], (nlohmann::json{"EngineAds"}));
    EXPECT_EQ(s["Reward"]["loaded"], (nlohmann::json{"Admob", "EngineAds"}));
    EXPECT_EQ(s["AdsIsLoaded"], true);
    EXPECT_EQ(s["onScreen"]["network"], "Admob");
    EXPECT_EQ(s["onScreen"]["kind"], "Intertitial");
    EXPECT_EQ(s["onScreen"]["unitId"], AdMob::Instance->InterstitialId);
    EXPECT_EQ(s["banner"]["unitId"], AdMob::Instance->BannerlId);
    a.g.Do("ad skip");
    EXPECT_TRUE(a.g.State()["ads"]["onScreen"].is_null());
}

}  // namespace
}  // namespace wm::test
