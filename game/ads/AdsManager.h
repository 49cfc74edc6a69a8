// The ad mediation manager: which network serves each kind of advert, the failure count and
// retry routine of each kind, the rotation of networks, and the reward callback. The screens
// ask for adverts only here. One manager lives for the whole run (its object survives
// reloads, and the three network adapters ride on that object).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/Behaviour.h"

namespace wm {

struct AdServices;

// The ad networks, in the order of the rotation. Values are fixed.
enum class ADS_Networks : int { Admob = 0, EngineAds = 1, Fb = 2 };
// The kinds of advert. Values are fixed.
enum class ADS_Type : int { Banner = 0, Intertitial = 1, Reward = 2 };

// Exact spellings ("Admob", "EngineAds", "Fb"; "Banner", "Intertitial", "Reward"); "Unknown"
// for a value outside the enumeration.
std::string_view Name(ADS_Networks n);
std::string_view Name(ADS_Type t);

// The ad network stand-ins of the current engine's services, or null (logged once per
// engine) when the program runs without them. Main thread.
AdServices* CurrentAdServices();

// Whether that network's adapter holds an advert of that kind that could be shown now (a
// banner: one that has loaded). No side effects; for the driver and tests.
bool AdLoaded(ADS_Networks network, ADS_Type type);

class AdsManager : public Behaviour {
  public:
    static inline Ref<AdsManager> I;

    // Network serving each kind; scene settings.
    ADS_Networks CurrentBannerAd = ADS_Networks::Admob;
    ADS_Networks CurrentInterstitialAd = ADS_Networks::Admob;
    ADS_Networks CurrentRewardAd = ADS_Networks::Admob;
    // Failures counted since the kind last changed network (0..3 between routines).
    int32_t BannerAds_Faild_Count = 0;
    int32_t InterstitialAds_Faild_Count = 0;
    int32_t Reward_Faild_Count = 0;
    // The pending failure routine of each kind (stale when none).
    RoutineHandle BannerAds_Corutine;
    RoutineHandle IntertitialAds_Corutine;
    RoutineHandle RewardAds_Corutine;
    // Completion of the rewarded video last asked for; cleared by a reward.
    std::function<void(bool)> CallBack;

    AdsManager();
    ~AdsManager() override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowInterstitialAds();
    // `callBack` gets false at once when the current rewarded network has nothing ready, or
    // true later when the video was watched to the end. Main thread.
    void ShowRewardAds(std::function<void(bool)> callBack);
    void LoadInterstitialAds();
    void LoadRewardAds();
    void FailToLoadBanner();
    void FailToLoadInterstitial();
    void FailToLoadReward();
    void GiveReward();

  private:
    void ShowBannerAds();
    Routine ActionOn_FailToLoadBanner();
    Routine ActionOn_FailToLoadInterstitial();
    Routine ActionOn_FailToLoadReward();
    void Switch_Ads_Networks(ADS_Type ads_type);
    ADS_Networks Switch_Networks(ADS_Networks current);

    // Moves the ad SDKs on once per frame (see AdsManager.cpp).
    class SdkTicker;
    std::unique_ptr<SdkTicker> ticker_;
};

}  // namespace wm
