/*
 * Simulates an ad network's SDK: loads finish later on the scheduler, and their results wait as
 * notes until Tick hands them to the listeners. Advertisement is the public side, and Core holds
 * the state that mu guards. Initialize schedules InitDone, which starts loads through StartLoad;
 * Finished records the result, Show passes a ready advert to the presenter and ShowEnded closes
 * the cycle. Scheduled jobs hold Core weakly, so they do nothing once it is gone. The presenter is
 * called with mu released.
 */
#include "engine/sdk/ads/EngineAdsSdk.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/core/Log.h"

namespace wm::sdk::engineads {

namespace detail {

constexpr double kInitSeconds = 0.25;
constexpr double kAutoRetrySeconds = 5.0;

struct Note {
    enum Type { Ready, Error, Start, Finish } type;
    std::string text;  // placement id, or the error message
    ShowResult result = ShowResult::Failed;
};

struct Placement {
    bool ready = false, loading = false, showing = false;
    std::uint64_t gen = 0;
};

// Has to be owned by a shared_ptr, or weak_from_this yields an empty pointer and the scheduled
// jobs do nothing. The scheduler and presenter are held by reference and must outlive it.
struct Core : std::enable_shared_from_this<Core> {
    Core(AdScheduler& s, IAdPresenter& p, const AdSettings& settings)
        : scheduler(s), presenter(p), dice(NetworkSeed(settings.seed, AdNetwork::EngineAds)) {
        Apply(settings);
    }
    // Replaces the settings but keeps placements, loads in progress and the random stream; a new
    // seed takes effect only in a new Core. Apart from the constructor, callers hold mu.
    void Apply(const AdSettings& settings) {
        network = settings.engine;
        log = settings.log;
        catalogue = settings.enginePlacements;
    }

    AdScheduler& scheduler;
    IAdPresenter& presenter;
    mutable std::mutex mu;
    AdNetworkSettings network;
    bool log = true;
    AdOutcomeSource dice;
    std::map<std::string, AdKind> catalogue;
    std::map<std::string, Placement> placements;
    enum class Init { None, Starting, Done, Failed } init = Init::None;
    bool perPlacement = false;
    std::vector<std::string> pendingLoads;
    std::vector<Note> queue;
    BannerAnchor bannerAnchor = BannerAnchor::TopCenter;
    std::string bannerShown;  // placement of the banner on screen, empty when none

    void Log(std::string_view text) const {
        if (log) Debug::Logf("ads/engine: {}", text);
    }
    void Push(Note n) { queue.push_back(std::move(n)); }
    void Fail(const std::string& message) {
        Log(message);
        Push({Note::Error, message});
    }
    // The pointer leads into catalogue, which Apply replaces, so it must not be used after mu is
    // released.
    const AdKind* KindOf(const std::string& id) const {
        auto it = catalogue.find(id);
        return it == catalogue.end() ? nullptr : &it->second;
    }

    // Starts (or restarts) a load. Caller holds mu.
    void StartLoad(const std::string& id) {
        const AdKind* kind = KindOf(id);
        if (!kind) return Fail(fmt::format("Placement '{}' is not configured for this game.", id));
        Placement& p = placements[id];
        // An advert already waiting is announced again instead of reloaded, so the repeat uses up
        // no scripted or random outcome.
        if (p.ready) {
            Push({Note::Ready, id});
            return;
        }
        // A Load during a load starts over: gen goes from 1 to 2, and when the first job arrives
        // with 1, Finished drops it. The placement reports one result, not two.
        std::uint64_t gen = ++p.gen;
        p.loading = true;
        AdLoadOutcome o = dice.NextLoad(*kind, network.Kind(*kind));
        Log(fmt::format("{} requested ({})", KindKey(*kind), id));
        if (!o.answers) return;  // stays loading until the next Load
        // mu is held here and Finished takes it again, so the scheduler must not run the job
        // inside the Schedule call.
        scheduler.Schedule(o.delay, [weak = weak_from_this(), id, gen, o] {
            auto c = weak.lock();
            if (c) c->Finished(id, gen, o);
        });
    }

    void Finished(const std::string& id, std::uint64_t gen, const AdLoadOutcome& o) {
        std::lock_guard lock(mu);
        Placement& p = placements[id];
        if (p.gen != gen || !p.loading) return;
        p.loading = false;
        if (o.result == AdLoadResult::Loaded) {
            p.ready = true;
            Log(fmt::format("placement ready ({})", id));
            Push({Note::Ready, id});
            return;
        }
        switch (o.result) {
            case AdLoadResult::NetworkError:
                Fail(fmt::format("Network error while loading placement '{}'.", id));
                break;
            case AdLoadResult::Timeout:
                Fail(fmt::format("Loading placement '{}' timed out.", id));
                break;
            default:
                Fail(fmt::format("No fill for placement '{}'.", id));
                break;
        }
        // In automatic mode a load that fails 0.8 seconds after its request is repeated at 5.8.
        // The state is checked anew then, because a Load may have filled or restarted the
        // placement meanwhile.
        if (!perPlacement) {
            scheduler.Schedule(kAutoRetrySeconds, [weak = weak_from_this(), id] {
                auto c = weak.lock();
                if (!c) return;
                std::lock_guard lock(c->mu);
                Placement& q = c->placements[id];
                if (!q.ready && !q.loading) c->StartLoad(id);
            });
        }
    }

    void InitDone() {
        std::lock_guard lock(mu);
        if (init != Init::Starting) return;
        init = Init::Done;
        Log("initialized");
        if (!perPlacement)
            for (auto& [id, kind] : catalogue) StartLoad(id);
        // In automatic mode the loop above has already started the catalogue's placements, so only
        // unknown ids are left to start, and StartLoad reports those as errors. Starting a known
        // one twice would draw a second outcome and discard the first load.
        for (auto& id : pendingLoads)
            if (perPlacement || !catalogue.contains(id)) StartLoad(id);
        pendingLoads.clear();
    }

    void ShowEnded(const std::string& id, AdKind kind, bool watched, AdExit exit) {
        std::lock_guard lock(mu);
        Placement& p = placements[id];
        p.showing = false;
        ShowResult r = ShowResult::Finished;
        // A rewarded advert is judged by whether it was watched to the end, other kinds by the
        // exit alone. A rewarded video dismissed after its countdown is Finished; a dismissed
        // interstitial is Skipped.
        if (kind == AdKind::Rewarded ? !watched : exit == AdExit::Dismissed)
            r = ShowResult::Skipped;
        Log(fmt::format("{} {} ({})", KindKey(kind),
                        r == ShowResult::Finished ? "finished" : "skipped", id));
        Push({Note::Finish, id, r});
        if (!perPlacement && !p.ready && !p.loading) StartLoad(id);
    }
};

}  // namespace detail

using detail::Core;
using detail::Note;
using detail::Placement;

Advertisement::Advertisement(AdScheduler& scheduler, IAdPresenter& presenter,
                             const AdSettings& settings)
    : core_(std::make_shared<Core>(scheduler, presenter, settings)) {}

Advertisement::~Advertisement() {
    // A job that has just locked its weak pointer can keep Core alive past this object. The guard
    // ends with the body, before core_ is released, so the mutex is not destroyed while locked
    // here.
    std::lock_guard lock(core_->mu);
    core_->queue.clear();
}

void Advertisement::Initialize(const std::string& gameId, bool testMode, bool perPlacementLoad) {
    std::lock_guard lock(core_->mu);
    // The first call decides: later ones are ignored, even after a failure. An empty game id is
    // accepted only in test mode.
    if (core_->init != Core::Init::None) return;
    if (gameId.empty() && !testMode) {
        core_->init = Core::Init::Failed;
        core_->Fail("Initialization failed: the game id is empty.");
        return;
    }
    core_->init = Core::Init::Starting;
    core_->perPlacement = perPlacementLoad;
    core_->Log(
        fmt::format("initializing (game id '{}', test mode {})", gameId, testMode ? "on" : "off"));
    core_->scheduler.Schedule(detail::kInitSeconds, [weak = std::weak_ptr<Core>(core_)] {
        if (auto c = weak.lock()) c->InitDone();
    });
}

bool Advertisement::IsInitialized() const {
    std::lock_guard lock(core_->mu);
    return core_->init == Core::Init::Done;
}

void Advertisement::AddListener(IListener* listener) {
    // listeners_ is not covered by mu, so adding, removing and Tick belong on one thread. Null and
    // repeated listeners are ignored.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void Advertisement::RemoveListener(IListener* listener) { std::erase(listeners_, listener); }

bool Advertisement::IsReady(const std::string& placementId) const {
    std::lock_guard lock(core_->mu);
    if (core_->init != Core::Init::Done) return false;
    auto it = core_->placements.find(placementId);
    return it != core_->placements.end() && it->second.ready;
}

void Advertisement::Load(const std::string& placementId) {
    std::lock_guard lock(core_->mu);
    switch (core_->init) {
        case Core::Init::None:
        case Core::Init::Starting:
            // Requests made before start-up ends, even before Initialize, are kept once per id
            // until InitDone handles them.
            if (std::find(core_->pendingLoads.begin(), core_->pendingLoads.end(), placementId) ==
                core_->pendingLoads.end())
                core_->pendingLoads.push_back(placementId);
            return;
        case Core::Init::Failed:
            return core_->Fail("The SDK is not initialized.");
        case Core::Init::Done:
            return core_->StartLoad(placementId);
    }
}

void Advertisement::Show(const std::string& placementId) {
    FullScreenAd ad;
    {
        std::lock_guard lock(core_->mu);
        // A refusal queues an Error and then a Finish with Failed, so code waiting for the end of
        // a show still gets its answer.
        auto failed = [&](const std::string& why) {
            core_->Fail(why);
            core_->Push({Note::Finish, placementId, ShowResult::Failed});
        };
        if (core_->init != Core::Init::Done) return failed("The SDK is not initialized.");
        const AdKind* kind = core_->KindOf(placementId);
        if (!kind)
            return failed(
                fmt::format("Placement '{}' is not configured for this game.", placementId));
        if (*kind == AdKind::Banner)
            return failed(fmt::format("Placement '{}' is a banner; use ShowBanner.", placementId));
        Placement& p = core_->placements[placementId];
        if (!p.ready) return failed(fmt::format("Placement '{}' is not ready.", placementId));
        // The draw comes before ready is cleared, so after a failed show the same advert can be
        // tried again.
        if (core_->dice.NextShowFails(core_->network.Kind(*kind)))
            return failed(fmt::format("Placement '{}' could not be shown.", placementId));
        p.ready = false;
        p.showing = true;
        ad = {AdNetwork::EngineAds, *kind, placementId,
              *kind == AdKind::Rewarded ? core_->network.rewarded.video : 0.0};
    }
    // The flag is shared because the callbacks can outlive this call. onClosed reads it, so
    // onWatchedToEnd has to come first to count.
    auto watched = std::make_shared<bool>(false);
    FullScreenCallbacks cb;
    cb.onWatchedToEnd = [watched] { *watched = true; };
    cb.onClosed = [weak = std::weak_ptr<Core>(core_), id = placementId, kind = ad.kind,
                   watched](AdExit exit) {
        if (auto c = weak.lock()) c->ShowEnded(id, kind, *watched, exit);
    };
    // Called without mu because onClosed leads to ShowEnded, which takes it; a presenter that
    // answered at once would otherwise deadlock.
    bool up = core_->presenter.ShowFullScreen(ad, std::move(cb));
    std::lock_guard lock(core_->mu);
    Placement& p = core_->placements[placementId];
    if (!up) {
        p.showing = false;
        p.ready = true;  // nothing was shown; the advert is still there
        core_->Fail("Another full-screen advert is already showing.");
        core_->Push({Note::Finish, placementId, ShowResult::Failed});
        return;
    }
    core_->Log(fmt::format("{} shown ({})", KindKey(ad.kind), placementId));
    core_->Push({Note::Start, placementId});
}

void Advertisement::SetBannerPosition(BannerAnchor anchor) {
    std::string shown;
    {
        std::lock_guard lock(core_->mu);
        core_->bannerAnchor = anchor;
        shown = core_->bannerShown;
    }
    // ShowBanner takes mu itself, so the id is copied out and the lock released first. Showing the
    // banner again is what passes the new anchor to the presenter.
    if (!shown.empty()) ShowBanner(shown);
}

void Advertisement::ShowBanner(const std::string& placementId) {
    BannerSpec desc;
    {
        std::lock_guard lock(core_->mu);
        if (core_->init != Core::Init::Done) return core_->Fail("The SDK is not initialized.");
        const AdKind* kind = core_->KindOf(placementId);
        if (!kind || *kind != AdKind::Banner)
            return core_->Fail(
                fmt::format("Placement '{}' is not a banner placement.", placementId));
        // Readiness is tested but not used up, so the same banner can be shown again after a hide
        // or a move without another load.
        if (!core_->placements[placementId].ready)
            return core_->Fail(fmt::format("Banner placement '{}' is not ready.", placementId));
        core_->bannerShown = placementId;
        desc = {AdNetwork::EngineAds, placementId, 320, 50, core_->bannerAnchor};
        core_->Log(fmt::format("banner shown ({})", placementId));
    }
    core_->presenter.ShowBanner(desc);
}

void Advertisement::HideBanner() {
    {
        std::lock_guard lock(core_->mu);
        if (core_->bannerShown.empty()) return;
        core_->bannerShown.clear();
    }
    core_->presenter.HideBanner(AdNetwork::EngineAds);
}

int Advertisement::Tick() {
    std::vector<Note> notes;
    {
        std::lock_guard lock(core_->mu);
        // Swapping frees mu before the listeners run, so they may call Load or Show; notes those
        // add wait for the next Tick. With no listeners the notes are dropped.
        notes.swap(core_->queue);
    }
    for (const Note& n : notes) {
        // The copy lets a listener add or remove others during its call. One added now is first
        // called for the next note.
        std::vector<IListener*> snapshot = listeners_;
        for (IListener* l : snapshot) {
            // A listener removed by an earlier call is not called any more.
            if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
            switch (n.type) {
                case Note::Ready:
                    l->OnAdsReady(n.text);
                    break;
                case Note::Error:
                    l->OnAdsError(n.text);
                    break;
                case Note::Start:
                    l->OnAdsStart(n.text);
                    break;
                case Note::Finish:
                    l->OnAdsFinish(n.text, n.result);
                    break;
            }
        }
    }
    return static_cast<int>(notes.size());
}

void Advertisement::ScriptLoads(AdKind kind, std::vector<AdLoadOutcome> outcomes) {
    std::lock_guard lock(core_->mu);
    // Scripting before InitDone runs also steers the automatic first loads, which take the
    // outcomes of their kind in order of placement id.
    core_->dice.Script(kind, std::move(outcomes));
}

void Advertisement::SetSettings(const AdSettings& settings) {
    std::lock_guard lock(core_->mu);
    // Loads under way keep the outcome already drawn for them; only later draws see the new
    // values.
    core_->Apply(settings);
}

}  // namespace wm::sdk::engineads
