// The FB ad network adapter: one SDK object per request, registered with this adapter's
// scene object (the SDK delivers their notifications on the main thread while that object
// lives), its own loaded flags, and a debug log line per notification. Lives on the ad
// manager's object.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/sdk/ads/FbAdsSdk.h"

namespace wm {

class FBAds : public Behaviour {
  public:
    static inline Ref<FBAds> Instance;

    std::shared_ptr<sdk::fb::AdView> adView;  // the banner view last requested
    std::shared_ptr<sdk::fb::InterstitialAd> interstitialAd;
    bool isInterstitialLoaded = false;  // loaded and not shown yet
    bool didInterstitialClose = false;  // set at the first close, never cleared
    std::shared_ptr<sdk::fb::RewardedVideoAd> rewardedVideoAd;
    bool isRewardedLoaded = false;
    bool didRewardedClose = false;

    // Placement ids (test-ad type, "#", placement); scene settings.
    std::string Banner_ad_id = "IMG_16_9_APP_INSTALL#your-placement-id";
    std::string Interstitial_ad_id = "CAROUSEL_IMG_SQUARE_APP_INSTALL#your-placement-id";
    std::string Reward_ad_id = "VID_HD_9_16_39S_APP_INSTALL#your-placement-id";

    void Awake() override;

    void ShowBannerAds();
    void HideBannerAds();
    void LoadIntertitialAds();
    void ShowIntertitialAds();
    void LoadRewardAds();
    bool IsRewardAdsLoaded() const { return isRewardedLoaded; }
    void ShowRewardAds();
    // Asks the manager for the next rewarded video; a timed call 2 s after a rewarded show.
    void LoadRewardAgain();
};

}  // namespace wm
