// Boot hooks of the adverts: the three ad network stand-ins in the services object, and the
// driver's `ad` command and "ads" state section.
#include <optional>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "app/Setup.h"
#include "engine/sdk/ads/AdServices.h"
#include "game/ads/AdScreens.h"
#include "game/ads/AdsManager.h"
#include "game/core/Progress.h"

namespace wm {

// Builds the settings in layers, where a later step overrides an earlier one, and leaves the
// finished services in `s.ads`, the pointer the driver code below tests for null.
void InstallAdServices(Services& s, const GameOptions& o) {
    // SettingsWithPrefix strips "ads." and splits at the first '=', while ApplyAdOverrides is
    // handed whole entries, so both are put back: {"x", "1"} becomes "ads.x=1".
    std::vector<std::string> sets;
    for (auto& [key, value] : SettingsWithPrefix(o, "ads."))
        sets.push_back(std::string("ads.").append(key).append("=").append(value));
    // File, then the game's seed (unless the file names one), then --set.
    sdk::AdSettings settings = sdk::LoadAdSettings(o.dataDir / "ads.json");
    // A seed equal to that of a default-constructed AdSettings counts as not named by the file.
    // This has to run before the overrides, or a seed from --set could be replaced.
    if (settings.seed == sdk::AdSettings{}.seed) settings.seed = o.seed;
    sdk::ApplyAdOverrides(settings, sets);
    // Headless runs keep SDK time in step with the frames, so a run repeats exactly.
    s.ads = std::make_shared<AdServices>(
        settings, o.headless ? AdServices::Clock::Manual : AdServices::Clock::WallTime);
}

namespace {

// The presenter the adverts are on: the advert screens, or the SDKs' own headless one when
// the scene has none.
struct Presenter {
    // CurrentPresenter sets at most one of these two; both stay null when there are no ad
    // services. The pointers are borrowed, so a Presenter is made afresh for each command or state
    // call and not kept.
    AdScreens* screens = nullptr;
    sdk::HeadlessAdPresenter* headless = nullptr;

    std::optional<sdk::FullScreenAd> OnScreen() const {
        return screens ? screens->OnScreen() : headless ? headless->OnScreen() : std::nullopt;
    }
};

Presenter CurrentPresenter(GameApp& app) {
    Presenter p;
    auto& ads = app.engine().services().ads;
    if (!ads) return p;
    // An AdScreens instance counts only while the services present through it; if it exists but is
    // not the current presenter, the headless one is used.
    if (AdScreens* s = AdScreens::I.Get(); s && &ads->presenter.Current() == s)
        p.screens = s;
    else
        p.headless = &ads->presenter.Headless();
    return p;
}

// `loaded` lists the networks that have an advert of this type ready, in the fixed order of the
// loop, whichever network is current.
nlohmann::json KindState(ADS_Networks current, int32_t failures, ADS_Type type) {
    nlohmann::json loaded = nlohmann::json::array();
    for (ADS_Networks n : {ADS_Networks::Admob, ADS_Networks::EngineAds, ADS_Networks::Fb})
        if (AdLoaded(n, type)) loaded.push_back(Name(n));
    return {{"network", Name(current)}, {"failures", failures}, {"loaded", loaded}};
}

}  // namespace

void AddAdsToDriver(Driver& d, GameApp& app) {
    d.AddCommand("ad", [&app](const std::vector<std::string>& a) -> std::string {
        // Exactly one known word gets past this check, so the last branch of each chain below can
        // only mean "close".
        if (a.size() != 1 || (a[0] != "watch" && a[0] != "skip" && a[0] != "close"))
            return "usage: ad watch|skip|close";
        Presenter p = CurrentPresenter(app);
        bool done = false;
        if (p.screens)
            done = a[0] == "watch"  ? p.screens->Watch()
                   : a[0] == "skip" ? p.screens->Skip()
                                    : p.screens->Close();
        else if (p.headless)
            done = a[0] == "watch"  ? p.headless->Watch()
                   : a[0] == "skip" ? p.headless->Skip()
                                    : p.headless->Close();
        // The same text covers a presenter that turned the action down and having no presenter at
        // all.
        return done ? "" : "no advert is on screen";
    });

    d.AddStateSection("ads", [&app] {
        nlohmann::json j;
        // Without an AdsManager its four keys are missing, not null; AdsIsLoaded, onScreen and
        // banner are written either way.
        if (AdsManager* m = AdsManager::I.Get()) {
            j["Banner"] = KindState(m->CurrentBannerAd, m->BannerAds_Faild_Count, ADS_Type::Banner);
            j["Intertitial"] = KindState(m->CurrentInterstitialAd, m->InterstitialAds_Faild_Count,
                                         ADS_Type::Intertitial);
            j["Reward"] = KindState(m->CurrentRewardAd, m->Reward_Faild_Count, ADS_Type::Reward);
            j["rewardCallback"] = static_cast<bool>(m->CallBack);
        }
        j["AdsIsLoaded"] = progress::AdsIsLoaded();
        Presenter p = CurrentPresenter(app);
        nlohmann::json up = nullptr;
        if (auto ad = p.OnScreen()) {
            // The SDK's enums are turned into the game's by number, so the values of each pair
            // must stay in step or the names reported here will be wrong.
            up = {{"network", Name(static_cast<ADS_Networks>(ad->network))},
                  {"kind", Name(static_cast<ADS_Type>(ad->kind))},
                  {"unitId", ad->unitId}};
            // Only the advert screens are asked for a countdown; for a headless advert, or one
            // that is not rewarded, both keys are left out.
            if (p.screens && ad->kind == sdk::AdKind::Rewarded) {
                up["secondsLeft"] = p.screens->SecondsLeft();
                up["watchedToEnd"] = p.screens->WatchedToEnd();
            }
        }
        j["onScreen"] = up;
        nlohmann::json banner = nullptr;
        std::optional<sdk::BannerSpec> b;
        if (p.screens) {
            b = p.screens->BannerShown();
        } else if (p.headless) {
            // The headless presenter returns a list of banners. The last one is reported, and the
            // empty check must come first because back() needs an element.
            auto all = p.headless->Banners();
            if (!all.empty()) b = all.back();
        }
        if (b)
            banner = {{"network", Name(static_cast<ADS_Networks>(b->network))},
                      {"unitId", b->unitId}};
        j["banner"] = banner;
        return j;
    });
}

}  // namespace wm
