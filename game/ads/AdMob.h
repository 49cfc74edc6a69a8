// The AdMob adapter: turns the manager's requests into AdMob SDK calls and the SDK's events
// (raised on the SDK's own thread) into the manager's failure entries, the rewarded-ready
// flag and the reward, always on the main thread. Lives on the ad manager's object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/sdk/ads/AdMobSdk.h"

namespace wm {

class AdMob : public Behaviour {
  public:
    static inline Ref<AdMob> Instance;

    // The advert last requested of each kind. AdMob makes a full-screen advert object only
    // once it has loaded, so these are null while the last request is under way or failed.
    std::shared_ptr<sdk::admob::BannerView> bannerView;
    std::shared_ptr<sdk::admob::InterstitialAd> interstitial;
    std::shared_ptr<sdk::admob::RewardedAd> rewardedAd;

    // Ad unit ids (AdMob's published test units); scene settings.
    std::string BannerlId = "ca-app-pub-3940256099942544/6300978111";
    std::string InterstitialId = "ca-app-pub-3940256099942544/1033173712";
    std::string RewardId = "ca-app-pub-3940256099942544/5224354917";

    void Awake() override;
    void Start() override;

    void ShowBannerAds();
    void HideBannerAds();
    void LoadIntertitialAds();
    void ShowIntertitialAds();
    void LoadRewardAds();
    // When nothing is loaded it has already asked the manager for a new load.
    bool IsRewardAdsLoaded();
    void ShowRewardAds();

    // SDK events, run on the main thread; the event data is not looked at.
    void HandleOnAdFailedToLoadBanner(const sdk::admob::AdError& args);
    void HandleOnAdFailedToLoadInterstitial(const sdk::admob::AdError& args);
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const sdk::admob::AdError& args);
    void HandleUserEarnedReward(const sdk::admob::Reward& args);

  private:
    // Numbers of the last requests: a load that answers for an older request still raises
    // its events but does not become the held advert.
    uint64_t interstitialRequest_ = 0;
    uint64_t rewardedRequest_ = 0;
};

}  // namespace wm
