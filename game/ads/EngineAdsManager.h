// The engine ad network adapter: asks the placement SDK to load, looks again 1 s later and
// reports a placement that is still not ready to the manager; listens to the SDK (whose
// notifications already come on the main thread) for rewarded readiness and finished videos.
// Lives on the ad manager's object.
#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/sdk/ads/EngineAdsSdk.h"

namespace wm {

class EngineAdsManager : public Behaviour, public sdk::engineads::IListener {
  public:
    static inline Ref<EngineAdsManager> Instance;

    // Scene settings.
    std::string GameId;
    std::string Banner_UnitId = "Banner_Android";
    std::string Interstitial_UnitId = "Interstitial_Android";
    std::string Rewarded_UnitId = "Rewarded_Android";
    bool TestMode = true;

    void Awake() override;
    void OnDestroy() override;

    void InitializeAds();
    void ShowBannerAds();
    void HideBannerAds();
    void LoadIntertitialAds();
    void ShowIntertitialAds();
    void LoadRewardAds();
    bool IsRewardAdsLoaded();
    void ShowRewardAds();

    // Listener notifications (main thread, from the SDK's per-frame delivery).
    void OnAdsReady(const std::string& placementId) override;
    void OnAdsError(const std::string& message) override;
    void OnAdsStart(const std::string& placementId) override;
    void OnAdsFinish(const std::string& placementId, sdk::engineads::ShowResult result) override;

  private:
    Routine IsIntertitials_Lode();
    Routine IsReward_Lode();
    bool Listening() const;
    sdk::engineads::Advertisement* listeningTo_ = nullptr;
};

}  // namespace wm
