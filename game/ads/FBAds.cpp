#include "game/ads/FBAds.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/sdk/ads/AdServices.h"
#include "game/ads/AdsManager.h"
#include "game/core/Progress.h"

namespace wm {

namespace fb = sdk::fb;

namespace {

// Null while there are no ad services. The load and banner calls then return quietly, without
// telling the manager that a load failed.
fb::AudienceNetwork* Sdk() {
    AdServices* ads = CurrentAdServices();
    return ads ? ads->fb.get() : nullptr;
}

}  // namespace

void FBAds::Awake() {
    // The first adapter keeps the Instance slot; a later one destroys its whole scene object, not
    // just this component.
    if (!Instance) {
        Instance = this;
    } else if (Instance.Get() != this) {
        Destroy(&gameObject());
    }
    if (auto* sdk = Sdk()) sdk->Initialize();  // a second start is ignored
}

// Every SDK object is tied to this adapter's scene object: its notifications come only while
// that object exists. Handlers reach the adapter through its handle and the SDK object
// weakly, so neither keeps the other alive.

void FBAds::ShowBannerAds() {
    fb::AudienceNetwork* sdk = Sdk();
    if (!sdk) return;
    // Dispose the old view before the member is overwritten, as the handle to it is lost after
    // that.
    if (adView) adView->Dispose();
    adView = fb::AdView::Create(*sdk, Banner_ad_id, fb::AdSize::BannerHeight50);
    adView->RegisterWithHost([host = Ref<GameObject>(&gameObject())] { return bool(host); });
    Ref<FBAds> self(this);
    adView->onLoaded = [self] {
        Debug::Log("Banner loaded.");
        // HideBannerAds may have cleared the view between the request and this notification, hence
        // the test.
        if (self->adView) self->adView->Show(fb::AdPosition::Top);
    };
    adView->onError = [](const std::string& error) {
        Debug::Log("Banner failed to load with error: " + error);
        AdsManager::I->FailToLoadBanner();
    };
    adView->onImpression = [] { Debug::Log("Banner logged impression."); };
    adView->onClicked = [] { Debug::Log("Banner clicked."); };
    adView->LoadAd();
}

void FBAds::HideBannerAds() {
    if (adView) {
        adView->Dispose();
        adView.reset();
    }
}

void FBAds::LoadIntertitialAds() {
    fb::AudienceNetwork* sdk = Sdk();
    if (!sdk) return;
    // The one held before is not disposed: it may still be on screen.
    interstitialAd = fb::InterstitialAd::Create(*sdk, Interstitial_ad_id);
    interstitialAd->RegisterWithHost(
        [host = Ref<GameObject>(&gameObject())] { return bool(host); });
    Ref<FBAds> self(this);
    std::weak_ptr<fb::InterstitialAd> weak = interstitialAd;
    interstitialAd->onLoaded = [self] {
        Debug::Log("Interstitial ad loaded.");
        self->isInterstitialLoaded = true;
    };
    interstitialAd->onError = [](const std::string& error) {
        Debug::Log("Interstitial ad failed to load with error: " + error);
        AdsManager::I->FailToLoadInterstitial();
    };
    interstitialAd->onImpression = [] { Debug::Log("Interstitial ad logged impression."); };
    interstitialAd->onClicked = [] { Debug::Log("Interstitial ad clicked."); };
    interstitialAd->onClosed = [self, weak] {
        Debug::Log("Interstitial ad did close.");
        self->didInterstitialClose = true;
        if (auto closed = weak.lock()) closed->Dispose();  // this one, not a newer one
    };
    interstitialAd->onActivityDestroyed = [self] {
        if (self->didInterstitialClose) return;
        Debug::Log("Interstitial activity destroyed without being closed first.");
        Debug::Log("Game should resume.");
    };
    interstitialAd->LoadAd();
}

void FBAds::ShowIntertitialAds() {
    if (isInterstitialLoaded && interstitialAd) {
        interstitialAd->Show();
        // Cleared at once so the same ad is not shown twice; the onLoaded of the next request sets
        // it again.
        isInterstitialLoaded = false;
    }
    // Its own next request, not through the manager.
    LoadIntertitialAds();
}

void FBAds::LoadRewardAds() {
    fb::AudienceNetwork* sdk = Sdk();
    if (!sdk) return;
    rewardedVideoAd = fb::RewardedVideoAd::Create(*sdk, Reward_ad_id);
    rewardedVideoAd->RegisterWithHost(
        [host = Ref<GameObject>(&gameObject())] { return bool(host); });
    Ref<FBAds> self(this);
    std::weak_ptr<fb::RewardedVideoAd> weak = rewardedVideoAd;
    rewardedVideoAd->onLoaded = [self] {
        Debug::Log("RewardedVideo ad loaded.");
        self->isRewardedLoaded = true;
        // Readiness is published twice: the flag answers IsRewardAdsLoaded, and progress carries
        // it to the rest of the game.
        progress::SetAdsIsLoaded(true);
    };
    rewardedVideoAd->onError = [](const std::string& error) {
        Debug::Log("RewardedVideo ad failed to load with error: " + error);
        AdsManager::I->FailToLoadReward();
    };
    rewardedVideoAd->onImpression = [] { Debug::Log("RewardedVideo ad logged impression."); };
    rewardedVideoAd->onClicked = [] { Debug::Log("RewardedVideo ad clicked."); };
    // The reward hangs on completion, not on closing, so a video closed early gives nothing.
    rewardedVideoAd->onCompleted = [] { AdsManager::I->GiveReward(); };
    rewardedVideoAd->onClosed = [self, weak] {
        Debug::Log("Rewarded video ad did close.");
        self->didRewardedClose = true;
        if (auto closed = weak.lock()) closed->Dispose();
    };
    rewardedVideoAd->onActivityDestroyed = [self] {
        if (self->didRewardedClose) return;
        Debug::Log("Rewarded video activity destroyed without being closed first.");
        Debug::Log("Game should resume. User should not get a reward.");
    };
    rewardedVideoAd->LoadAd();
}

void FBAds::ShowRewardAds() {
    if (rewardedVideoAd) rewardedVideoAd->Show();
    isRewardedLoaded = false;
    // Runs even when there was no video to show, so a show call without an ad still leads to a new
    // request.
    WM_INVOKE(LoadRewardAgain, 2.f);
}

void FBAds::LoadRewardAgain() { AdsManager::I->LoadRewardAds(); }

}  // namespace wm
