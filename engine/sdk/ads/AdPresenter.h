// Putting adverts on screen. The SDK stand-ins draw nothing themselves: they hand banners
// and full-screen adverts to an IAdPresenter (the game's test-advert screens, or the
// headless presenter below, which a test or the driver tells what the "user" does).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sdk/ads/AdTypes.h"

namespace wm::sdk {

// How a full-screen advert left the screen.
enum class AdExit {
    Closed,     // the user closed or skipped it
    Dismissed,  // the app tore it down without the user closing it
};

struct FullScreenAd {
    AdNetwork network = AdNetwork::AdMob;
    AdKind kind = AdKind::Interstitial;  // Interstitial or Rewarded
    std::string unitId;
    double videoSeconds = 0;  // rewarded: length of the countdown before the reward
};

struct FullScreenCallbacks {
    std::function<void()> onWatchedToEnd;  // rewarded only, at most once, before onClosed
    std::function<void(AdExit)> onClosed;  // exactly once per accepted show
};

// Implemented by the game's advert screens. Every call comes on the main thread; the
// callbacks must be invoked on the main thread and never from inside ShowFullScreen.
class IAdPresenter {
  public:
    virtual ~IAdPresenter() = default;
    // Shows (or moves) the banner of `banner.network`; one banner per network.
    virtual void ShowBanner(const BannerSpec& banner) = 0;
    virtual void HideBanner(AdNetwork network) = 0;
    // Puts a full-screen advert up; it stays up until the user acts. False when it cannot be
    // shown now (another one is up); the callbacks are then never invoked.
    virtual bool ShowFullScreen(const FullScreenAd& ad, FullScreenCallbacks callbacks) = 0;
};

// Presenter without a screen. With Policy::Wait a full-screen advert stays up until Watch,
// Skip, Close or Dismiss is called; the other policies act by themselves at the next drain
// of the main-thread queue. Main thread only.
class HeadlessAdPresenter final : public IAdPresenter {
  public:
    enum class Policy { Wait, WatchToEnd, Skip };
    explicit HeadlessAdPresenter(Policy policy = Policy::Wait);
    ~HeadlessAdPresenter() override;

    void ShowBanner(const BannerSpec& banner) override;
    void HideBanner(AdNetwork network) override;
    bool ShowFullScreen(const FullScreenAd& ad, FullScreenCallbacks callbacks) override;

    void SetPolicy(Policy p) { policy_ = p; }
    Policy GetPolicy() const { return policy_; }

    // The user's actions on the advert that is up; each returns false when none is up.
    bool Watch();    // rewarded: watched to the end, then closed; interstitial: closed
    bool Skip();     // closed before the end: no reward
    bool Close();    // same as Skip (the close button)
    bool Dismiss();  // torn down by the app without a close

    std::optional<FullScreenAd> OnScreen() const;        // the full-screen advert up, if any
    std::vector<BannerSpec> Banners() const;             // banners on screen, by network
    int FullScreenCount() const { return shownCount_; }  // accepted shows so far

  private:
    bool End(bool watched, AdExit exit);
    Policy policy_;
    std::optional<FullScreenAd> up_;
    FullScreenCallbacks callbacks_;
    std::uint64_t serial_ = 0;
    int shownCount_ = 0;
    std::map<AdNetwork, BannerSpec> banners_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The presenter the SDKs are given: forwards to the one the game sets, and to its own
// headless presenter while none is set. Main thread only.
class AdPresenterSlot final : public IAdPresenter {
  public:
    // `target` must outlive its use here; nullptr goes back to the headless presenter.
    void Set(IAdPresenter* target) { target_ = target; }
    IAdPresenter& Current() { return target_ ? *target_ : headless_; }
    HeadlessAdPresenter& Headless() { return headless_; }

    void ShowBanner(const BannerSpec& b) override { Current().ShowBanner(b); }
    void HideBanner(AdNetwork n) override { Current().HideBanner(n); }
    bool ShowFullScreen(const FullScreenAd& ad, FullScreenCallbacks cb) override {
        return Current().ShowFullScreen(ad, std::move(cb));
    }

  private:
    IAdPresenter* target_ = nullptr;
    HeadlessAdPresenter headless_;
};

}  // namespace wm::sdk
