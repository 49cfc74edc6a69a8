/*
 * Sends each request for an advert to the adapter of the network now chosen for its kind, and
 * moves a kind to another network when that one keeps failing. An adapter reports a failure
 * through a FailToLoad method, whose coroutine waits, counts and asks again through the same
 * dispatch functions, so a switch takes effect on the next request. Banner, interstitial and
 * reward each have their own network, count and pending routine. The reward callback is held here
 * between ShowRewardAds and GiveReward. The object also owns the hook that moves the SDKs on each
 * frame.
 */
#include "game/ads/AdsManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/sdk/ads/AdServices.h"
#include "game/ads/AdMob.h"
#include "game/ads/EngineAdsManager.h"
#include "game/ads/FBAds.h"

namespace wm {

std::string_view Name(ADS_Networks n) {
    switch (n) {
        case ADS_Networks::Admob:
            return "Admob";
        case ADS_Networks::EngineAds:
            return "EngineAds";
        case ADS_Networks::Fb:
            return "Fb";
    }
    return "Unknown";
}

std::string_view Name(ADS_Type t) {
    switch (t) {
        case ADS_Type::Banner:
            return "Banner";
        case ADS_Type::Intertitial:
            return "Intertitial";
        case ADS_Type::Reward:
            return "Reward";
    }
    return "Unknown";
}

AdServices* CurrentAdServices() {
    Engine& e = Engine::Current();
    if (AdServices* ads = e.services().ads.get()) return ads;
    // Holds the engine last warned about rather than a plain flag, so a different engine gets its
    // own message; the pointer is only compared, never followed.
    static const Engine* warned = nullptr;
    if (warned != &e) {
        warned = &e;
        Debug::LogError("ads: no ad networks are installed; adverts are switched off");
    }
    return nullptr;
}

bool AdLoaded(ADS_Networks network, ADS_Type type) {
    // Readiness lives in a different place per network: in AdMob's ad objects, which may be null,
    // in the engine network's SDK under the adapter's unit ids, and in FB's banner view and two
    // flags.
    switch (network) {
        case ADS_Networks::Admob: {
            AdMob* a = AdMob::Instance.Get();
            if (!a) return false;
            if (type == ADS_Type::Banner) return a->bannerView && a->bannerView->IsLoaded();
            if (type == ADS_Type::Intertitial)
                return a->interstitial && a->interstitial->CanShowAd();
            if (type == ADS_Type::Reward) return a->rewardedAd && a->rewardedAd->CanShowAd();
            return false;
        }
        case ADS_Networks::EngineAds: {
            EngineAdsManager* a = EngineAdsManager::Instance.Get();
            // Read directly, since CurrentAdServices would log an error when there are no
            // services.
            AdServices* ads = Engine::Current().services().ads.get();
            if (!a || !ads) return false;
            if (type == ADS_Type::Banner) return ads->engineAds->IsReady(a->Banner_UnitId);
            if (type == ADS_Type::Intertitial)
                return ads->engineAds->IsReady(a->Interstitial_UnitId);
            if (type == ADS_Type::Reward) return ads->engineAds->IsReady(a->Rewarded_UnitId);
            return false;
        }
        case ADS_Networks::Fb: {
            FBAds* a = FBAds::Instance.Get();
            if (!a) return false;
            if (type == ADS_Type::Banner) return a->adView && a->adView->IsValid();
            if (type == ADS_Type::Intertitial) return a->isInterstitialLoaded;
            if (type == ADS_Type::Reward) return a->isRewardedLoaded;
            return false;
        }
    }
    return false;
}

// The SDK stand-ins move on in the engine's frame hook, right after the main-thread queue:
// the manual clock advances, and the engine network's and FB's queued notifications reach
// the adapters. A hook rather than Update, so the SDKs keep time from the very first frame.
class AdsManager::SdkTicker : public EngineSystem {
  public:
    void BeginFrame() override {
        Engine& e = Engine::Current();
        if (auto& ads = e.services().ads) ads->Tick(e.clock().unscaledDeltaTime());
    }
};

// Defined here, where SdkTicker is complete: the unique_ptr to it cannot be destroyed from the
// header, which only declares the class.
AdsManager::AdsManager() = default;
AdsManager::~AdsManager() = default;

void AdsManager::Awake() {
    if (!I) {
        I = this;
        DontDestroyOnLoad(gameObject());
        // Only the surviving instance gets a ticker; a second one would advance the SDKs twice per
        // frame.
        ticker_ = std::make_unique<SdkTicker>();
        Engine::Current().AddSystem(ticker_.get());
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void AdsManager::Start() {
    if (I.Get() != this) return;  // a copy from a reloaded scene, on its way out
    // Each of these follows an adapter's Instance without a null test, so the adapters must have
    // awoken before the delay is over.
    WM_INVOKE(ShowBannerAds, 1.f);
    WM_INVOKE(LoadInterstitialAds, 1.f);
    WM_INVOKE(LoadRewardAds, 1.f);
}

void AdsManager::OnDestroy() {
    // The engine was given a bare pointer, so it must let go before ticker_ frees the object. A
    // copy has no ticker and skips this.
    if (ticker_) Engine::Current().RemoveSystem(ticker_.get());
}

// ---- dispatch by the current network of the kind ----

void AdsManager::ShowBannerAds() {
    switch (CurrentBannerAd) {
        case ADS_Networks::Admob:
            AdMob::Instance->ShowBannerAds();
            break;
        case ADS_Networks::EngineAds:
            EngineAdsManager::Instance->ShowBannerAds();
            break;
        case ADS_Networks::Fb:
            FBAds::Instance->ShowBannerAds();
            break;
    }
}

void AdsManager::LoadInterstitialAds() {
    switch (CurrentInterstitialAd) {
        case ADS_Networks::Admob:
            AdMob::Instance->LoadIntertitialAds();
            break;
        case ADS_Networks::EngineAds:
            EngineAdsManager::Instance->LoadIntertitialAds();
            break;
        case ADS_Networks::Fb:
            FBAds::Instance->LoadIntertitialAds();
            break;
    }
}

// Readiness is left to the adapter: EngineAdsManager, for one, shows nothing when it has nothing
// and loads again.
void AdsManager::ShowInterstitialAds() {
    switch (CurrentInterstitialAd) {
        case ADS_Networks::Admob:
            AdMob::Instance->ShowIntertitialAds();
            break;
        case ADS_Networks::EngineAds:
            EngineAdsManager::Instance->ShowIntertitialAds();
            break;
        case ADS_Networks::Fb:
            FBAds::Instance->ShowIntertitialAds();
            break;
    }
}

void AdsManager::LoadRewardAds() {
    switch (CurrentRewardAd) {
        case ADS_Networks::Admob:
            AdMob::Instance->LoadRewardAds();
            break;
        case ADS_Networks::EngineAds:
            EngineAdsManager::Instance->LoadRewardAds();
            break;
        case ADS_Networks::Fb:
            FBAds::Instance->LoadRewardAds();
            break;
    }
}

void AdsManager::ShowRewardAds(std::function<void(bool)> callBack) {
    // Stored before the show, so a reward that comes during it finds the callback. An earlier
    // callback still waiting is dropped without a call.
    CallBack = std::move(callBack);
    bool ready = false;
    switch (CurrentRewardAd) {
        case ADS_Networks::Admob:
            ready = AdMob::Instance->IsRewardAdsLoaded();
            if (ready) AdMob::Instance->ShowRewardAds();
            break;
        case ADS_Networks::EngineAds:
            ready = EngineAdsManager::Instance->IsRewardAdsLoaded();
            if (ready) EngineAdsManager::Instance->ShowRewardAds();
            break;
        case ADS_Networks::Fb:
            ready = FBAds::Instance->IsRewardAdsLoaded();
            if (ready) FBAds::Instance->ShowRewardAds();
            break;
        default:
            return;  // no network to ask
    }
    // After a show the only answer is true, from GiveReward; a video closed early brings no call.
    if (ready) return;
    // Nothing ready on this network: say so now. The callback stays held until the next
    // request replaces it; no reward can reach it, since rewards only follow a show.
    if (CallBack) {
        auto cb = CallBack;  // the callback may ask again and replace CallBack
        cb(false);
    }
}

void AdsManager::GiveReward() {
    // Cleared before the call, so a callback that asks for the next video keeps its own.
    auto cb = std::move(CallBack);
    CallBack = nullptr;
    // Empty when a second reward comes without a new request, which then does nothing.
    if (cb) cb(true);
}

// ---- failures, retries and the rotation ----

void AdsManager::FailToLoadBanner() {
    // A new failure restarts the wait, and since the count goes up after the wait, several within
    // it count once: failures at 0 s and 1 s lead to one retry at 3 s.
    if (BannerAds_Corutine.IsValid()) StopCoroutine(BannerAds_Corutine);
    BannerAds_Corutine = StartCoroutine(ActionOn_FailToLoadBanner());
}

void AdsManager::FailToLoadInterstitial() {
    if (IntertitialAds_Corutine.IsValid()) StopCoroutine(IntertitialAds_Corutine);
    IntertitialAds_Corutine = StartCoroutine(ActionOn_FailToLoadInterstitial());
}

void AdsManager::FailToLoadReward() {
    if (RewardAds_Corutine.IsValid()) StopCoroutine(RewardAds_Corutine);
    RewardAds_Corutine = StartCoroutine(ActionOn_FailToLoadReward());
}

Routine AdsManager::ActionOn_FailToLoadBanner() {
    co_await WaitForSeconds{2.f};
    ++BannerAds_Faild_Count;
    // The first three counted failures retry the same network; the fourth clears the count and
    // moves on, Admob to EngineAds for example.
    if (BannerAds_Faild_Count > 3) {
        BannerAds_Faild_Count = 0;
        Switch_Ads_Networks(ADS_Type::Banner);
    }
    // The adapter may fail at once and re-enter FailToLoadBanner before this returns, so it has to
    // stay the last step.
    ShowBannerAds();
}

Routine AdsManager::ActionOn_FailToLoadInterstitial() {
    co_await WaitForSeconds{2.f};
    ++InterstitialAds_Faild_Count;
    if (InterstitialAds_Faild_Count > 3) {
        InterstitialAds_Faild_Count = 0;
        Switch_Ads_Networks(ADS_Type::Intertitial);
    }
    // Loads without showing, unlike the banner's retry; the advert then waits for
    // ShowInterstitialAds.
    LoadInterstitialAds();
}

Routine AdsManager::ActionOn_FailToLoadReward() {
    co_await WaitForSeconds{2.f};
    ++Reward_Faild_Count;
    if (Reward_Faild_Count > 3) {
        Reward_Faild_Count = 0;
        Switch_Ads_Networks(ADS_Type::Reward);
    }
    LoadRewardAds();
}

void AdsManager::Switch_Ads_Networks(ADS_Type ads_type) {
    switch (ads_type) {
        case ADS_Type::Banner:
            CurrentBannerAd = Switch_Networks(CurrentBannerAd);
            break;
        case ADS_Type::Intertitial:
            CurrentInterstitialAd = Switch_Networks(CurrentInterstitialAd);
            break;
        case ADS_Type::Reward:
            CurrentRewardAd = Switch_Networks(CurrentRewardAd);
            break;
    }
}

// A closed ring, Admob to EngineAds to Fb and back, so with every network failing the retries go
// round without end.
ADS_Networks AdsManager::Switch_Networks(ADS_Networks current) {
    switch (current) {
        case ADS_Networks::Admob:
            return ADS_Networks::EngineAds;
        case ADS_Networks::EngineAds:
            return ADS_Networks::Fb;
        case ADS_Networks::Fb:
            return ADS_Networks::Admob;
    }
    return ADS_Networks::Admob;
}

}  // namespace wm
