// Stand-in for the game engine maker's ad network: adverts are kept by placement id (the
// placements configured for the game, AdSettings::enginePlacements), and the game asks
// whether a placement is ready instead of holding advert objects. Loads run on the SDK's
// scheduler thread; listener notifications are queued under a lock and delivered only by
// Tick(), which the frame loop calls once per frame on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sdk/ads/AdPresenter.h"
#include "engine/sdk/ads/AdScheduler.h"
#include "engine/sdk/ads/AdSettings.h"
#include "engine/sdk/ads/AdTypes.h"

namespace wm::sdk::engineads {

enum class ShowResult { Failed, Skipped, Finished };

// The SDK's listener; every call comes from Tick() on the main thread.
class IListener {
  public:
    virtual ~IListener() = default;
    virtual void OnAdsReady(const std::string& placementId) = 0;
    virtual void OnAdsError(const std::string& message) = 0;
    virtual void OnAdsStart(const std::string& placementId) = 0;
    virtual void OnAdsFinish(const std::string& placementId, ShowResult result) = 0;
};

namespace detail {
struct Core;
}

// The SDK. The scheduler and presenter must outlive it. Main thread, except IsReady.
class Advertisement {
  public:
    Advertisement(AdScheduler& scheduler, IAdPresenter& presenter, const AdSettings& settings);
    ~Advertisement();
    Advertisement(const Advertisement&) = delete;
    Advertisement& operator=(const Advertisement&) = delete;

    // Starts the SDK (ready about 0.25 s later); a repeated call is ignored. Without
    // per-placement loading every configured placement is loaded at start, retried every
    // 5 s while it fails, and reloaded after each show; with it, only Load loads. An empty
    // game id is accepted in test mode only.
    void Initialize(const std::string& gameId, bool testMode, bool perPlacementLoad = false);
    bool IsInitialized() const;

    // Listeners are not owned; remove one before it is destroyed. A listener removed before
    // a Tick is not called by it.
    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);

    // Whether the placement holds an advert that can be shown. Thread-safe.
    bool IsReady(const std::string& placementId) const;
    // Loads the placement (ready notification on success, error on failure). A ready
    // placement stays ready and is notified again; a load under way is restarted. Before
    // the SDK is ready the load waits for it.
    void Load(const std::string& placementId);
    // Shows a ready interstitial or rewarded placement: start, then finish with Finished
    // (watched or closed interstitial), Skipped, or Failed (with an error) when it cannot show.
    void Show(const std::string& placementId);

    // Banner: where it goes (default top centre), show a ready banner placement, hide it
    // without destroying it.
    void SetBannerPosition(BannerAnchor anchor);
    void ShowBanner(const std::string& placementId);
    void HideBanner();

    // Delivers the queued notifications to the listeners. Main thread, once per frame;
    // notifications queued meanwhile wait for the next Tick. Returns how many it delivered.
    int Tick();

    // Replaces fill rates, latencies, failure modes and placements for requests from now on.
    void SetSettings(const AdSettings& settings);
    // Test and driver hook: the next loads of `kind` take these outcomes, in order, instead
    // of random draws.
    void ScriptLoads(AdKind kind, std::vector<AdLoadOutcome> outcomes);

  private:
    std::shared_ptr<detail::Core> core_;
    std::vector<IListener*> listeners_;
};

}  // namespace wm::sdk::engineads
