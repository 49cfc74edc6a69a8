/*
 * Joins the engine's own ad network to AdsManager. Placements are loaded and shown through the
 * SDK, and a check one second after each load sends a missing advert to AdsManager's FailToLoad
 * methods, where retries and the choice of network are made. A video watched to the end comes back
 * through OnAdsFinish to GiveReward.
 */
#include "game/ads/EngineAdsManager.h"

#include "engine/core/Engine.h"
#include "engine/sdk/ads/AdServices.h"
#include "game/ads/AdsManager.h"
#include "game/core/Progress.h"

namespace wm {

namespace engineads = sdk::engineads;

namespace {

engineads::Advertisement* Sdk() {
    AdServices* ads = CurrentAdServices();
    return ads ? ads->engineAds.get() : nullptr;
}

}  // namespace

void EngineAdsManager::Awake() {
    if (!Instance) {
        Instance = this;
    } else if (Instance.Get() != this) {
        Destroy(&gameObject());
    }
    InitializeAds();  // the SDK ignores a second start
    if (auto* sdk = Sdk()) {
        sdk->AddListener(this);
        // Kept so that OnDestroy unregisters from this very SDK without asking the engine for it.
        listeningTo_ = sdk;
    }
}

void EngineAdsManager::OnDestroy() {
    // The SDK does not own its listeners: this one must be gone before the component is.
    if (listeningTo_) listeningTo_->RemoveListener(this);
    listeningTo_ = nullptr;
}

bool EngineAdsManager::Listening() const {
    // A copy from a reloaded scene is removed at the end of the frame; until then it hears
    // the SDK but must not act on it.
    return Instance.Get() == this;
}

void EngineAdsManager::InitializeAds() {
    if (auto* sdk = Sdk()) sdk->Initialize(GameId, TestMode, /*perPlacementLoad=*/false);
}

void EngineAdsManager::ShowBannerAds() {
    engineads::Advertisement* sdk = Sdk();
    // A missing SDK counts as a failed banner, so AdsManager can move on to another network.
    if (sdk && sdk->IsReady(Banner_UnitId)) {
        sdk->SetBannerPosition(sdk::BannerAnchor::TopCenter);
        sdk->ShowBanner(Banner_UnitId);
    } else {
        AdsManager::I->FailToLoadBanner();
    }
}

void EngineAdsManager::HideBannerAds() {
    if (auto* sdk = Sdk()) sdk->HideBanner();
}

void EngineAdsManager::LoadIntertitialAds() {
    if (auto* sdk = Sdk()) sdk->Load(Interstitial_UnitId);
    StartCoroutine(IsIntertitials_Lode());
}

Routine EngineAdsManager::IsIntertitials_Lode() {
    co_await WaitForSeconds{1.f};
    engineads::Advertisement* sdk = Sdk();
    if (!sdk || !sdk->IsReady(Interstitial_UnitId)) AdsManager::I->FailToLoadInterstitial();
}

void EngineAdsManager::ShowIntertitialAds() {
    engineads::Advertisement* sdk = Sdk();
    if (sdk && sdk->IsReady(Interstitial_UnitId)) sdk->Show(Interstitial_UnitId);
    // Asked through AdsManager, whether or not anything was shown, so the next load goes to the
    // network now current for interstitials.
    AdsManager::I->LoadInterstitialAds();
}

void EngineAdsManager::LoadRewardAds() {
    if (auto* sdk = Sdk()) sdk->Load(Rewarded_UnitId);
    StartCoroutine(IsReward_Lode());
}

Routine EngineAdsManager::IsReward_Lode() {
    co_await WaitForSeconds{1.f};
    engineads::Advertisement* sdk = Sdk();
    if (sdk && sdk->IsReady(Rewarded_UnitId))
        progress::SetAdsIsLoaded(true);
    else
        AdsManager::I->FailToLoadReward();
}

bool EngineAdsManager::IsRewardAdsLoaded() {
    engineads::Advertisement* sdk = Sdk();
    return sdk && sdk->IsReady(Rewarded_UnitId);
}

void EngineAdsManager::ShowRewardAds() {
    // Does not test readiness itself; AdsManager::ShowRewardAds asks IsRewardAdsLoaded first.
    if (auto* sdk = Sdk()) sdk->Show(Rewarded_UnitId);
    AdsManager::I->LoadRewardAds();
}

void EngineAdsManager::OnAdsReady(const std::string& placementId) {
    if (!Listening()) return;
    if (placementId == Rewarded_UnitId) progress::SetAdsIsLoaded(true);
}

// Errors start no retry here: the check after each load finds the placement not ready and reports
// it once.
void EngineAdsManager::OnAdsError(const std::string&) {}

void EngineAdsManager::OnAdsStart(const std::string&) {}

void EngineAdsManager::OnAdsFinish(const std::string& placementId, engineads::ShowResult result) {
    if (!Listening()) return;
    // A skipped video or the end of an interstitial earns nothing: both the placement and the
    // result must match.
    if (placementId == Rewarded_UnitId && result == engineads::ShowResult::Finished)
        AdsManager::I->GiveReward();
}

}  // namespace wm
