#include "game/ads/AdMob.h"

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/sdk/ads/AdServices.h"
#include "game/ads/AdsManager.h"
#include "game/core/Progress.h"

namespace wm {

namespace admob = sdk::admob;

namespace {

// Runs `fn` on the adapter on the main thread, if the adapter still exists then. Safe to call
// from the SDK's thread: copying the handle touches nothing shared, and the handle is only
// looked up on the main thread.
template <class Fn>
void OnMainThread(Ref<AdMob> self, Fn fn) {
    MainThread::Post([self, fn = std::move(fn)]() mutable {
        if (AdMob* a = self.Get()) fn(*a);
    });
}

admob::MobileAds* Sdk() {
    AdServices* ads = CurrentAdServices();
    return ads ? ads->admob.get() : nullptr;
}

}  // namespace

void AdMob::Awake() {
    if (!Instance) {
        Instance = this;
    } else if (Instance.Get() != this) {
        Destroy(&gameObject());
    }
}

void AdMob::Start() {
    if (Instance.Get() != this) return;
    // Loads need not wait for the start-up to complete.
    if (auto* sdk = Sdk()) sdk->Initialize([] {});
}

void AdMob::ShowBannerAds() {
    admob::MobileAds* sdk = Sdk();
    if (!sdk) return;
    // The banner is asked for again only after a failure; the old view is done.
    if (bannerView) bannerView->Destroy();
    bannerView =
        admob::BannerView::Create(*sdk, BannerlId, admob::kStandardBanner, admob::AdPosition::Top);
    // Subscribed before the load: this SDK raises the event on its own thread and a handler
    // added after it would miss it. No loaded handler: the SDK shows the banner itself.
    Ref<AdMob> self(this);
    bannerView->OnBannerAdLoadFailed.Add([self](const admob::AdError& e) {
        OnMainThread(self, [e](AdMob& a) { a.HandleOnAdFailedToLoadBanner(e); });
    });
    bannerView->LoadAd(admob::AdRequest{});
}

void AdMob::HideBannerAds() {
    if (bannerView) bannerView->Hide();
}

void AdMob::LoadIntertitialAds() {
    admob::MobileAds* sdk = Sdk();
    if (!sdk) return;
    uint64_t request = ++interstitialRequest_;
    interstitial.reset();
    Ref<AdMob> self(this);
    admob::InterstitialAd::Load(*sdk, InterstitialId, admob::AdRequest{},
                                [self, request](std::shared_ptr<admob::InterstitialAd> ad,
                                                const std::optional<admob::AdError>& error) {
                                    OnMainThread(
                                        self, [ad = std::move(ad), error, request](AdMob& a) {
                                            if (error)
                                                return a.HandleOnAdFailedToLoadInterstitial(*error);
                                            if (request == a.interstitialRequest_)
                                                a.interstitial = ad;
                                        });
                                });
}

void AdMob::ShowIntertitialAds() {
    if (interstitial && interstitial->CanShowAd()) interstitial->Show();
    // The next one is asked for while this one is still on screen.
    AdsManager::I->LoadInterstitialAds();
}

void AdMob::LoadRewardAds() {
    admob::MobileAds* sdk = Sdk();
    if (!sdk) return;
    uint64_t request = ++rewardedRequest_;
    rewardedAd.reset();
    Ref<AdMob> self(this);
    admob::RewardedAd::Load(*sdk, RewardId, admob::AdRequest{},
                            [self, request](std::shared_ptr<admob::RewardedAd> ad,
                                            const std::optional<admob::AdError>& error) {
                                OnMainThread(self, [ad = std::move(ad), error, request](AdMob& a) {
                                    if (error) return a.HandleRewardedAdFailedToLoad(*error);
                                    // A request that was replaced still reports its load.
                                    if (request == a.rewardedRequest_) a.rewardedAd = ad;
                                    a.HandleRewardedAdLoaded();
                                });
                            });
}

bool AdMob::IsRewardAdsLoaded() {
    if (rewardedAd && rewardedAd->CanShowAd()) return true;
    AdsManager::I->LoadRewardAds();
    return false;
}

void AdMob::ShowRewardAds() {
    if (rewardedAd) {
        // The reward belongs to the advert shown, not to the field, which the next request
        // replaces at once.
        Ref<AdMob> self(this);
        rewardedAd->Show([self](const admob::Reward& r) {
            OnMainThread(self, [r](AdMob& a) { a.HandleUserEarnedReward(r); });
        });
    }
    AdsManager::I->LoadRewardAds();
}

void AdMob::HandleOnAdFailedToLoadBanner(const admob::AdError&) {
    AdsManager::I->FailToLoadBanner();
}

void AdMob::HandleOnAdFailedToLoadInterstitial(const admob::AdError&) {
    AdsManager::I->FailToLoadInterstitial();
}

void AdMob::HandleRewardedAdLoaded() { progress::SetAdsIsLoaded(true); }

void AdMob::HandleRewardedAdFailedToLoad(const admob::AdError&) {
    AdsManager::I->FailToLoadReward();
}

void AdMob::HandleUserEarnedReward(const admob::Reward&) { AdsManager::I->GiveReward(); }

}  // namespace wm
