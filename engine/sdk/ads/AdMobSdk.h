// Stand-in for the AdMob network: one object per advert. Loads answer after a drawn latency
// and every event and load callback is raised on the SDK's own scheduler thread, never on
// the main thread; a user of this SDK hands them over (wm::MainThread::Post) before touching
// game state. Banners are displayed by the SDK itself (through the presenter, on the main
// thread) once loaded. An advert on screen keeps delivering its events even when the caller
// has dropped or replaced its handle; only Destroy() or destroying MobileAds stops them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/sdk/ads/AdLiveness.h"
#include "engine/sdk/ads/AdPresenter.h"
#include "engine/sdk/ads/AdScheduler.h"
#include "engine/sdk/ads/AdSettings.h"
#include "engine/sdk/ads/AdTypes.h"

namespace wm::sdk::admob {

// The default ad request; nothing can be added to it.
struct AdRequest {};

enum ErrorCode : int {
    kErrorInternal = 0,
    kErrorInvalidRequest = 1,
    kErrorNetwork = 2,
    kErrorNoFill = 3
};

struct AdError {
    int code = kErrorInternal;
    std::string message;
};

struct Reward {
    std::string type = "Reward";
    double amount = 1;
};

// Banner size in density-independent points.
struct AdSize {
    int width = 320;
    int height = 50;
};
inline constexpr AdSize kStandardBanner{320, 50};

enum class AdPosition { Top, Bottom };

namespace detail {
struct Core;
}

// The SDK itself. The scheduler and presenter must outlive it. Once the destructor has
// returned, no callback of the SDK or of any of its adverts runs again.
class MobileAds {
  public:
    MobileAds(AdScheduler& scheduler, IAdPresenter& presenter, const AdSettings& settings);
    ~MobileAds();
    MobileAds(const MobileAds&) = delete;
    MobileAds& operator=(const MobileAds&) = delete;

    // Starts the SDK; `onComplete` runs on the SDK thread when it is ready (at once when it
    // already is). Loads need not wait for it.
    void Initialize(std::function<void()> onComplete);
    bool IsInitialized() const;
    // Replaces fill rates, latencies and failure modes for requests made from now on.
    void SetSettings(const AdSettings& settings);
    // Test and driver hook: the next loads of `kind` take these outcomes, in order, instead
    // of random draws.
    void ScriptLoads(AdKind kind, std::vector<AdLoadOutcome> outcomes);

  private:
    friend class BannerView;
    friend class FullScreenAdBase;
    friend class InterstitialAd;
    friend class RewardedAd;
    std::shared_ptr<detail::Core> core_;
};

// A banner view. Create, subscribe, then LoadAd: handlers added after an event was raised
// miss it. Main-thread calls: LoadAd, Show, Hide, Destroy.
class BannerView : public std::enable_shared_from_this<BannerView> {
  public:
    static std::shared_ptr<BannerView> Create(MobileAds& sdk, std::string adUnitId, AdSize size,
                                              AdPosition position);
    // Requests a banner; when it loads the SDK shows it (unless hidden). A new LoadAd
    // replaces the one under way.
    void LoadAd(const AdRequest& request);
    void Show();     // shows it again after Hide (once loaded)
    void Hide();     // takes it off screen; it stays loaded
    void Destroy();  // off screen for good; no more events
    bool IsLoaded() const;
    const std::string& AdUnitId() const { return unitId_; }

    AdEvent<> OnBannerAdLoaded;
    AdEvent<const AdError&> OnBannerAdLoadFailed;

  private:
    BannerView(std::weak_ptr<detail::Core> core, std::string unitId, AdSize size, AdPosition pos);
    void Display();
    std::weak_ptr<detail::Core> core_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    mutable std::mutex mu_;
    bool loaded_ = false, hidden_ = false, destroyed_ = false;
    std::uint64_t loadGen_ = 0;
    LivenessGate gate_;
};

// What interstitial and rewarded adverts share. An object exists only once loaded; it can be
// shown once. Events come on the SDK thread.
class FullScreenAdBase : public std::enable_shared_from_this<FullScreenAdBase> {
  public:
    virtual ~FullScreenAdBase() = default;
    // True while loaded, not yet shown and not destroyed. Thread-safe.
    bool CanShowAd() const;
    // No more events from this advert (also takes no part in a show under way).
    void Destroy();
    const std::string& AdUnitId() const { return unitId_; }

    AdEvent<> OnAdFullScreenContentOpened;
    AdEvent<> OnAdFullScreenContentClosed;
    AdEvent<const AdError&> OnAdFullScreenContentFailed;

  protected:
    FullScreenAdBase(std::weak_ptr<detail::Core> core, std::string unitId, AdKind kind);
    // Main thread. `onReward` is called on the SDK thread when the video was watched to the end.
    void ShowImpl(const std::function<void(const Reward&)>& onReward);

  private:
    void Post(std::function<void()> fn);
    std::weak_ptr<detail::Core> core_;
    std::string unitId_;
    AdKind kind_;
    mutable std::mutex mu_;
    bool shown_ = false, destroyed_ = false;
    LivenessGate gate_;
};

class InterstitialAd final : public FullScreenAdBase {
  public:
    // On the SDK thread: `ad` set and `error` empty when loaded, else `ad` null.
    using LoadCallback =
        std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error)>;
    static void Load(MobileAds& sdk, const std::string& adUnitId, const AdRequest& request,
                     LoadCallback callback);
    // Main thread. Raises Opened, then Closed when the user closes it, or Failed.
    void Show();

  private:
    InterstitialAd(std::weak_ptr<detail::Core> core, std::string unitId)
        : FullScreenAdBase(std::move(core), std::move(unitId), AdKind::Interstitial) {}
};

class RewardedAd final : public FullScreenAdBase {
  public:
    using LoadCallback =
        std::function<void(std::shared_ptr<RewardedAd> ad, std::optional<AdError> error)>;
    static void Load(MobileAds& sdk, const std::string& adUnitId, const AdRequest& request,
                     LoadCallback callback);
    // Main thread. `onUserEarnedReward` runs on the SDK thread when the video was watched to
    // the end (before Closed); a skipped video gives no reward.
    void Show(const std::function<void(const Reward&)>& onUserEarnedReward);

  private:
    RewardedAd(std::weak_ptr<detail::Core> core, std::string unitId)
        : FullScreenAdBase(std::move(core), std::move(unitId), AdKind::Rewarded) {}
};

}  // namespace wm::sdk::admob
