/*
 * Plays the part of an ad SDK with banners, interstitials and rewarded ads, whose load and show
 * results are drawn from an AdOutcomeSource. A request draws its outcome at once, and OnSdkThread
 * delivers the answer after the drawn delay. Answers pass the SDK's gate, and those of an existing
 * ad also pass the ad's own gate, so closing either one stops them. MobileAds owns the shared
 * Core; ads hold it weakly and do nothing once it is gone. Locks are released before events are
 * raised or the presenter is called.
 */
#include "engine/sdk/ads/AdMobSdk.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace wm::sdk::admob {

namespace detail {

// State shared by MobileAds and its ads. The scheduler and presenter are held by reference and
// must outlive it.
struct Core {
    Core(AdScheduler& s, IAdPresenter& p, const AdSettings& settings)
        : scheduler(s),
          presenter(p),
          network(settings.admob),
          log(settings.log),
          dice(NetworkSeed(settings.seed, AdNetwork::AdMob)) {}

    AdScheduler& scheduler;
    IAdPresenter& presenter;
    LivenessGate gate;
    std::mutex mu;
    AdNetworkSettings network;
    bool log;
    AdOutcomeSource dice;
    bool initialized = false;
    // Only compared by address, never dereferenced.
    const BannerView* displayed = nullptr;  // the banner the presenter shows for this network

    AdLoadOutcome Draw(AdKind k) {
        std::lock_guard lock(mu);
        return dice.NextLoad(k, network.Kind(k));
    }
    bool ShowFails(AdKind k, double* video) {
        std::lock_guard lock(mu);
        // Filled in for every kind of ad; ShowImpl uses it for rewarded ones only.
        if (video) *video = network.rewarded.video;
        return dice.NextShowFails(network.Kind(k));
    }
    void Log(std::string_view text) {
        if (log) Debug::Logf("ads/admob: {}", text);
    }
};

}  // namespace detail

namespace {

using detail::Core;

AdError ErrorFor(AdLoadResult r) {
    switch (r) {
        case AdLoadResult::NoFill:
            return {kErrorNoFill, "No fill."};
        case AdLoadResult::NetworkError:
            return {kErrorNetwork, "Network error."};
        case AdLoadResult::Timeout:
            return {kErrorNetwork, "Network error: the request timed out."};
        // Callers deal with Loaded before coming here; if it did arrive, it would yield the
        // internal error below.
        case AdLoadResult::Loaded:
            break;
    }
    return {kErrorInternal, "Internal error."};
}

// Runs `fn` on the SDK thread after `delay`, unless the SDK has gone by then.
void OnSdkThread(const std::shared_ptr<Core>& core, double delay, std::function<void()> fn) {
    // The weak pointer keeps a waiting task from holding the Core alive. While `fn` runs, `c`
    // keeps the Core valid and the pass makes Close on another thread wait. The pass is declared
    // after `c`, so it is released while the gate still exists.
    core->scheduler.Schedule(delay, [weak = std::weak_ptr<Core>(core), fn = std::move(fn)] {
        auto c = weak.lock();
        if (!c) return;
        auto pass = c->gate.Enter();
        if (pass) fn();
    });
}

// Shared load path of the full-screen ads. `make` builds the ad object only when a successful
// answer is delivered, so a caller never receives one that has not loaded.
template <class T, class Make>
void LoadFullScreen(const std::shared_ptr<Core>& core, std::string unit, AdKind kind,
                    std::function<void(std::shared_ptr<T>, std::optional<AdError>)> cb, Make make) {
    AdLoadOutcome o = core->Draw(kind);
    core->Log(fmt::format("{} requested ({})", KindKey(kind), unit));
    if (unit.empty()) {
        // An empty unit id replaces the drawn outcome, so the caller gets an error without delay
        // even if the draw was a request that never answers.
        o = {AdLoadResult::NoFill, 0, true};
    } else if (!o.answers) {
        return;  // the request is lost and never answers
    }
    OnSdkThread(core, o.delay,
                [core = std::weak_ptr<Core>(core), unit, kind, o, cb = std::move(cb),
                 make = std::move(make)] {
                    auto c = core.lock();
                    if (!c || !cb) return;
                    if (unit.empty()) {
                        c->Log(fmt::format("{} failed: the ad unit id is empty", KindKey(kind)));
                        cb(nullptr, AdError{kErrorInvalidRequest,
                                            "Invalid request: the ad unit id is empty."});
                    } else if (o.result == AdLoadResult::Loaded) {
                        c->Log(fmt::format("{} loaded ({})", KindKey(kind), unit));
                        cb(make(), std::nullopt);
                    } else {
                        AdError e = ErrorFor(o.result);
                        c->Log(fmt::format("{} failed ({}): {}", KindKey(kind), unit, e.message));
                        cb(nullptr, e);
                    }
                });
}

}  // namespace

// ---- MobileAds ----

MobileAds::MobileAds(AdScheduler& scheduler, IAdPresenter& presenter, const AdSettings& settings)
    : core_(std::make_shared<Core>(scheduler, presenter, settings)) {}

// Waits for callbacks running on other threads, so none of them runs once the SDK is destroyed.
// Destroying it from inside a callback does not deadlock, as the gate ignores the closing thread's
// own pass.
MobileAds::~MobileAds() { core_->gate.Close(); }

void MobileAds::Initialize(std::function<void()> onComplete) {
    double delay;
    {
        std::lock_guard lock(core_->mu);
        // The flag is set only when the task runs, so a second call made before the first
        // completes waits 0.25 as well; later calls complete with no delay.
        delay = core_->initialized ? 0.0 : 0.25;
    }
    // A raw pointer is enough because OnSdkThread holds the Core while this runs. A shared one
    // would let the waiting task keep the Core alive.
    OnSdkThread(core_, delay, [c = core_.get(), fn = std::move(onComplete)] {
        {
            std::lock_guard lock(c->mu);
            c->initialized = true;
        }
        if (fn) fn();
    });
}

bool MobileAds::IsInitialized() const {
    std::lock_guard lock(core_->mu);
    return core_->initialized;
}

void MobileAds::ScriptLoads(AdKind kind, std::vector<AdLoadOutcome> outcomes) {
    std::lock_guard lock(core_->mu);
    core_->dice.Script(kind, std::move(outcomes));
}

// Applies to later draws; answers already scheduled keep their outcome. The dice are not seeded
// again, so a changed seed has no effect here.
void MobileAds::SetSettings(const AdSettings& settings) {
    std::lock_guard lock(core_->mu);
    core_->network = settings.admob;
    core_->log = settings.log;
}

// ---- BannerView ----

BannerView::BannerView(std::weak_ptr<Core> core, std::string unitId, AdSize size, AdPosition pos)
    : core_(std::move(core)), unitId_(std::move(unitId)), size_(size), position_(pos) {}

// Banners are made as shared pointers because LoadAd needs shared_from_this. Nothing is requested
// until LoadAd.
std::shared_ptr<BannerView> BannerView::Create(MobileAds& sdk, std::string adUnitId, AdSize size,
                                               AdPosition position) {
    return std::shared_ptr<BannerView>(
        new BannerView(sdk.core_, std::move(adUnitId), size, position));
}

void BannerView::LoadAd(const AdRequest&) {
    auto core = core_.lock();
    if (!core) return;
    std::uint64_t gen;
    {
        std::lock_guard lock(mu_);
        if (destroyed_) return;
        // Numbers the requests so that only the latest answer counts: after two calls the first
        // answer carries 1, finds 2 in `loadGen_` and is dropped.
        gen = ++loadGen_;
    }
    AdLoadOutcome o = core->Draw(AdKind::Banner);
    core->Log(fmt::format("banner requested ({})", unitId_));
    if (unitId_.empty()) o = {AdLoadResult::NoFill, 0, true};
    if (!o.answers) return;
    // `self` keeps the banner alive until its answer arrives, while the Core is held weakly.
    OnSdkThread(core, o.delay, [self = shared_from_this(), gen, o, core = core_] {
        // OnSdkThread already holds the SDK's pass; this one makes Destroy wait for the handler
        // too.
        auto pass = self->gate_.Enter();
        auto c = core.lock();
        if (!pass || !c) return;
        {
            std::lock_guard lock(self->mu_);
            if (gen != self->loadGen_) return;  // a newer LoadAd replaced this one
            // A failed reload does not clear the flag, so a banner that loaded earlier still
            // counts as loaded.
            if (o.result == AdLoadResult::Loaded && !self->unitId_.empty()) self->loaded_ = true;
        }
        if (self->unitId_.empty()) {
            c->Log("banner failed: the ad unit id is empty");
            self->OnBannerAdLoadFailed.Raise(
                AdError{kErrorInvalidRequest, "Invalid request: the ad unit id is empty."});
        } else if (o.result == AdLoadResult::Loaded) {
            c->Log(fmt::format("banner loaded ({})", self->unitId_));
            self->OnBannerAdLoaded.Raise();
            // Display checks the flags again, as the banner may be hidden or destroyed before the
            // main thread gets to it.
            MainThread::Post([self] { self->Display(); });
        } else {
            AdError e = ErrorFor(o.result);
            c->Log(fmt::format("banner failed ({}): {}", self->unitId_, e.message));
            self->OnBannerAdLoadFailed.Raise(e);
        }
    });
}

void BannerView::Display() {
    auto core = core_.lock();
    // Calls arrive here without a pass from the SDK's gate, so the gate is checked directly.
    if (!core || !core->gate.IsOpen()) return;
    {
        std::lock_guard lock(mu_);
        if (destroyed_ || hidden_ || !loaded_) return;
    }
    {
        std::lock_guard lock(core->mu);
        // Takes over from any other banner of this network, whose Hide will then leave this one on
        // screen.
        core->displayed = this;
    }
    BannerSpec desc;
    desc.network = AdNetwork::AdMob;
    desc.unitId = unitId_;
    desc.width = size_.width;
    desc.height = size_.height;
    desc.anchor =
        position_ == AdPosition::Top ? BannerAnchor::TopCenter : BannerAnchor::BottomCenter;
    core->presenter.ShowBanner(desc);
}

// Before the load has finished this only clears the flag; the banner then appears when its answer
// arrives.
void BannerView::Show() {
    {
        std::lock_guard lock(mu_);
        hidden_ = false;
    }
    Display();
}

void BannerView::Hide() {
    {
        std::lock_guard lock(mu_);
        // Stays set across loads, so a banner hidden while loading does not appear until Show is
        // called.
        hidden_ = true;
    }
    auto core = core_.lock();
    if (!core || !core->gate.IsOpen()) return;
    bool mine;
    {
        std::lock_guard lock(core->mu);
        // Only the banner on display may take it down; hiding an older one must not remove its
        // successor.
        mine = core->displayed == this;
        if (mine) core->displayed = nullptr;
    }
    if (mine) core->presenter.HideBanner(AdNetwork::AdMob);
}

void BannerView::Destroy() {
    // Closed first, so handlers on other threads have finished before the events are cleared
    // below.
    gate_.Close();
    Hide();
    {
        std::lock_guard lock(mu_);
        destroyed_ = true;
        loaded_ = false;
    }
    OnBannerAdLoaded.Clear();
    OnBannerAdLoadFailed.Clear();
}

bool BannerView::IsLoaded() const {
    std::lock_guard lock(mu_);
    return loaded_;
}

// ---- Interstitial and rewarded ----

FullScreenAdBase::FullScreenAdBase(std::weak_ptr<Core> core, std::string unitId, AdKind kind)
    : core_(std::move(core)), unitId_(std::move(unitId)), kind_(kind) {}

// No loaded flag is needed, since these objects are created only after a successful load.
bool FullScreenAdBase::CanShowAd() const {
    std::lock_guard lock(mu_);
    return !shown_ && !destroyed_;
}

void FullScreenAdBase::Destroy() {
    gate_.Close();
    {
        std::lock_guard lock(mu_);
        destroyed_ = true;
    }
    OnAdFullScreenContentOpened.Clear();
    OnAdFullScreenContentClosed.Clear();
    OnAdFullScreenContentFailed.Clear();
}

// Carries an event through the scheduler with no added delay. It is dropped if the SDK or this ad
// has been closed by the time it runs; until then `self` keeps the ad alive.
void FullScreenAdBase::Post(std::function<void()> fn) {
    auto core = core_.lock();
    if (!core || !core->gate.IsOpen()) return;
    OnSdkThread(core, 0, [self = shared_from_this(), fn = std::move(fn)] {
        auto pass = self->gate_.Enter();
        if (pass) fn();
    });
}

void FullScreenAdBase::ShowImpl(const std::function<void(const Reward&)>& onReward) {
    auto core = core_.lock();
    if (!core) return;
    auto self = shared_from_this();
    bool again;
    {
        std::lock_guard lock(mu_);
        if (destroyed_) return;
        // Read and set under one lock, so of two simultaneous calls only one goes on. The flag is
        // not taken back when showing fails, so each ad gets a single attempt.
        again = shown_;
        shown_ = true;
    }
    auto fail = [&](const char* why) {
        core->Log(fmt::format("{} show failed ({}): {}", KindKey(kind_), unitId_, why));
        // `why` is captured as a bare pointer, which holds because each caller passes a string
        // literal.
        Post([self, why] {
            self->OnAdFullScreenContentFailed.Raise(AdError{kErrorInternal, why});
        });
    };
    if (again) return fail("The ad has already been shown.");
    double video = 0;
    if (core->ShowFails(kind_, &video)) return fail("The ad could not be shown.");

    FullScreenCallbacks cb;
    if (kind_ == AdKind::Rewarded) {
        // `onReward` is copied because the caller's reference may be gone by the time the video
        // ends.
        cb.onWatchedToEnd = [self, onReward] {
            self->Post([onReward] {
                if (onReward) onReward(Reward{});
            });
        };
    }
    // Every kind of exit raises the same Closed event; whether a reward was earned is reported
    // separately by onWatchedToEnd.
    cb.onClosed = [self](AdExit) {
        self->Post([self] { self->OnAdFullScreenContentClosed.Raise(); });
    };
    FullScreenAd ad{AdNetwork::AdMob, kind_, unitId_, kind_ == AdKind::Rewarded ? video : 0};
    // The presenter refuses by returning false, and this ad is then used up like any other failed
    // show.
    if (!core->presenter.ShowFullScreen(ad, std::move(cb)))
        return fail("Another full-screen ad is already showing.");
    core->Log(fmt::format("{} shown ({})", KindKey(kind_), unitId_));
    Post([self] { self->OnAdFullScreenContentOpened.Raise(); });
}

void InterstitialAd::Load(MobileAds& sdk, const std::string& adUnitId, const AdRequest&,
                          LoadCallback callback) {
    // Held weakly so that neither a pending load nor the finished ad keeps the SDK's Core alive.
    std::weak_ptr<Core> weak = sdk.core_;
    LoadFullScreen<InterstitialAd>(
        sdk.core_, adUnitId, AdKind::Interstitial, std::move(callback), [weak, adUnitId] {
            return std::shared_ptr<InterstitialAd>(new InterstitialAd(weak, adUnitId));
        });
}

// No reward callback is needed, as ShowImpl sets up the reward step for rewarded ads only.
void InterstitialAd::Show() { ShowImpl(nullptr); }

void RewardedAd::Load(MobileAds& sdk, const std::string& adUnitId, const AdRequest&,
                      LoadCallback callback) {
    std::weak_ptr<Core> weak = sdk.core_;
    LoadFullScreen<RewardedAd>(
        sdk.core_, adUnitId, AdKind::Rewarded, std::move(callback),
        [weak, adUnitId] { return std::shared_ptr<RewardedAd>(new RewardedAd(weak, adUnitId)); });
}

// An empty function is accepted: ShowImpl tests it before the call, and the ad then plays without
// reporting a reward.
void RewardedAd::Show(const std::function<void(const Reward&)>& onUserEarnedReward) {
    ShowImpl(onUserEarnedReward);
}

}  // namespace wm::sdk::admob
