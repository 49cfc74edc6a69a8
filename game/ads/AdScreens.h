// The test adverts on screen: the banner strip at the top, and full-screen interstitials
// (close button) and rewarded videos (countdown, skip before the end, reward at the end),
// drawn with the interface widgets on a canvas of their own above every screen. This is the
// presenter the ad network stand-ins hand their adverts to, in the window and headless alike.
// Its canvas survives reloads, so an advert that is up while the scene reloads stays up and
// still reports how it ended.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/sdk/ads/AdPresenter.h"

namespace wm {

class Text;
class Image;

class AdScreens : public Behaviour, public sdk::IAdPresenter {
  public:
    static inline Ref<AdScreens> I;

    // The widgets, filled by BuildAdScreens; owned by the scene.
    Ref<GameObject> Banner;  // 720 x 112 strip at the top
    Ref<Text> BannerTitle;
    Ref<Text> BannerNote;
    Ref<Image> BannerBadge;
    Ref<GameObject> FullScreen;  // covers the canvas and takes every press
    Ref<Image> Card;
    Ref<Image> Picture;  // a star on interstitials, a gift on videos
    Ref<Text> NetworkText;
    Ref<Text> KindText;
    Ref<Text> UnitText;
    Ref<Text> CountdownText;
    Ref<GameObject> ProgressBar;
    Ref<GameObject> ProgressFill;
    Ref<GameObject> CloseButton;  // "AdCloseButton": interstitials, and videos after the end
    Ref<GameObject> SkipButton;   // "AdSkipButton": videos before the end

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The SDKs' calls (main thread).
    void ShowBanner(const sdk::BannerSpec& banner) override;
    void HideBanner(sdk::AdNetwork network) override;
    bool ShowFullScreen(const sdk::FullScreenAd& ad, sdk::FullScreenCallbacks callbacks) override;

    // The user's actions on the full-screen advert; false when none is up. Watch: a video
    // runs to its end (reward) and is closed; an interstitial is closed. Skip and Close: closed
    // as it stands (a video before its end gives no reward).
    bool Watch();
    bool Skip();
    bool Close();
    void CloseButtonClick() { Close(); }
    void SkipButtonClick() { Skip(); }

    std::optional<sdk::FullScreenAd> OnScreen() const { return up_; }
    // Seconds of video left before the reward (0 for an interstitial or once watched).
    double SecondsLeft() const { return secondsLeft_; }
    bool WatchedToEnd() const { return watched_; }
    // The banner in the strip (the latest shown of those still up), if any.
    std::optional<sdk::BannerSpec> BannerShown() const;

  private:
    void ReachEnd();
    bool End(bool watch, sdk::AdExit exit);
    void RefreshBanner();
    void RefreshFullScreen();

    std::optional<sdk::FullScreenAd> up_;
    sdk::FullScreenCallbacks callbacks_;
    double secondsLeft_ = 0;
    double videoSeconds_ = 0;
    bool watched_ = false;
    std::map<sdk::AdNetwork, sdk::BannerSpec> banners_;
    std::vector<sdk::AdNetwork> bannerOrder_;  // oldest first
};

// The advert canvas (top-level, above the game's screens) with its banner strip and its
// full-screen layer, both hidden until an SDK shows something.
void BuildAdScreens(Scene& scene);

}  // namespace wm
