// Stand-in for the FB ad network. Each advert is an object registered with a host (a scene
// object, seen here only as an "is it still alive?" test). Loads run on the SDK's scheduler
// thread; every notification is queued under a lock and delivered by DrainOnMainThread(),
// which the frame loop calls once per frame. A notification whose host is gone, whose object
// was never registered, or whose object was disposed is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/sdk/ads/AdPresenter.h"
#include "engine/sdk/ads/AdScheduler.h"
#include "engine/sdk/ads/AdSettings.h"
#include "engine/sdk/ads/AdTypes.h"

namespace wm::sdk::fb {

// Answers whether the host still exists; called on the main thread at each delivery.
using HostAlive = std::function<bool()>;

enum class AdSize { BannerHeight50, BannerHeight90, RectangleHeight250 };
enum class AdPosition { Top, Bottom };

namespace detail {
struct Core;
}

// The SDK. The scheduler and presenter must outlive it; notifications still queued when it
// is destroyed are dropped.
class AudienceNetwork {
  public:
    AudienceNetwork(AdScheduler& scheduler, IAdPresenter& presenter, const AdSettings& settings);
    ~AudienceNetwork();
    AudienceNetwork(const AudienceNetwork&) = delete;
    AudienceNetwork& operator=(const AudienceNetwork&) = delete;

    // Must come before the first load; a repeated call is ignored.
    void Initialize();
    bool IsInitialized() const;
    // Delivers queued notifications to their objects' handlers. Main thread, once per frame;
    // notifications queued meanwhile wait for the next drain. Returns how many it delivered.
    int DrainOnMainThread();
    // Replaces fill rates, latencies and failure modes for requests made from now on.
    void SetSettings(const AdSettings& settings);
    // Test and driver hook: the next loads of `kind` take these outcomes, in order, instead
    // of random draws.
    void ScriptLoads(AdKind kind, std::vector<AdLoadOutcome> outcomes);

  private:
    friend class AdObject;
    std::shared_ptr<detail::Core> core_;
};

// What the three advert objects share. Handlers are set and run on the main thread. The SDK
// keeps an object alive while it loads, is on screen or has notifications queued.
class AdObject : public std::enable_shared_from_this<AdObject> {
  public:
    virtual ~AdObject() = default;
    // Ties delivery to the host's lifetime; notifications are dropped while not registered.
    void RegisterWithHost(HostAlive alive);
    // Requests an advert; a new LoadAd replaces the one under way.
    void LoadAd();
    // Loaded and not yet shown (a banner stays valid once loaded) nor disposed. Thread-safe.
    bool IsValid() const;
    // No more notifications; a banner on screen is taken off.
    virtual void Dispose();
    bool IsDisposed() const;
    const std::string& PlacementId() const { return placementId_; }

    std::function<void()> onLoaded;
    std::function<void(const std::string& error)> onError;
    std::function<void()> onImpression;
    std::function<void()> onClicked;

    enum class Note { Loaded, Error, Impression, Clicked, Closed, Completed, ActivityDestroyed };

  protected:
    AdObject(std::weak_ptr<detail::Core> core, std::string placementId, AdKind kind);
    void Queue(Note n, std::string text = {});
    // The handler of a notification other than the shared four; main thread.
    virtual std::function<void()> HandlerFor(Note) { return nullptr; }
    virtual void ClearOwnHandlers() {}
    bool ShowFullScreen();
    static std::weak_ptr<detail::Core> CoreOf(AudienceNetwork& sdk) { return sdk.core_; }

    std::weak_ptr<detail::Core> core_;
    std::string placementId_;
    AdKind kind_;
    mutable std::mutex mu_;
    bool loaded_ = false, shown_ = false, disposed_ = false;
    std::uint64_t loadGen_ = 0;

  private:
    friend class AudienceNetwork;
    void Deliver(Note n, const std::string& text);
    HostAlive host_;
};

// A banner view.
class AdView final : public AdObject {
  public:
    static std::shared_ptr<AdView> Create(AudienceNetwork& sdk, std::string placementId,
                                          AdSize size);
    // Puts the loaded banner on screen across the full width; false when not loaded.
    bool Show(AdPosition position);
    void Dispose() override;
    int Height() const;

  private:
    AdView(std::weak_ptr<detail::Core> core, std::string id, AdSize size)
        : AdObject(std::move(core), std::move(id), AdKind::Banner), size_(size) {}
    AdSize size_;
};

class InterstitialAd final : public AdObject {
  public:
    static std::shared_ptr<InterstitialAd> Create(AudienceNetwork& sdk, std::string placementId);
    // Puts a valid interstitial on screen; false when not valid or it cannot be shown.
    bool Show();

    std::function<void()> onClosed;
    // The full-screen activity went away; also comes right after onClosed.
    std::function<void()> onActivityDestroyed;

  private:
    InterstitialAd(std::weak_ptr<detail::Core> core, std::string id)
        : AdObject(std::move(core), std::move(id), AdKind::Interstitial) {}
    std::function<void()> HandlerFor(Note n) override;
    void ClearOwnHandlers() override;
};

class RewardedVideoAd final : public AdObject {
  public:
    static std::shared_ptr<RewardedVideoAd> Create(AudienceNetwork& sdk, std::string placementId);
    bool Show();

    std::function<void()> onCompleted;  // watched to the end; comes before onClosed
    std::function<void()> onClosed;
    std::function<void()> onActivityDestroyed;

  private:
    RewardedVideoAd(std::weak_ptr<detail::Core> core, std::string id)
        : AdObject(std::move(core), std::move(id), AdKind::Rewarded) {}
    std::function<void()> HandlerFor(Note n) override;
    void ClearOwnHandlers() override;
};

}  // namespace wm::sdk::fb
