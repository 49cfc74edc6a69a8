/*
 * Simulates an ad network: load and full-screen show outcomes come from a seeded source and end as
 * queued notifications. A load goes from LoadAd through the scheduler to Queue, and a show goes to
 * the presenter, whose callbacks also end in Queue. DrainOnMainThread then passes the entries to
 * Deliver, which picks the handler. Adverts hold the shared Core weakly, so they may outlive the
 * network; their loads and shows then have no effect. An advert's mu_ and Core's mu are taken one
 * after the other, never nested, so the two cannot deadlock.
 */
#include "engine/sdk/ads/FbAdsSdk.h"

#include <vector>

#include "engine/core/Log.h"

namespace wm::sdk::fb {

namespace detail {

// One queued notification. The shared pointer keeps the advert alive until it is drained, even if
// the game has let go of it; text is used by Error only.
struct Entry {
    std::shared_ptr<AdObject> object;
    AdObject::Note note;
    std::string text;
};

struct Core {
    Core(AdScheduler& s, IAdPresenter& p, const AdSettings& settings)
        : scheduler(s),
          presenter(p),
          network(settings.fb),
          log(settings.log),
          dice(NetworkSeed(settings.seed, AdNetwork::Fb)) {}

    AdScheduler& scheduler;
    IAdPresenter& presenter;
    std::mutex mu;
    AdNetworkSettings network;
    bool log;
    AdOutcomeSource dice;
    bool initialized = false;
    std::vector<Entry> queue;
    // Used only for comparison in AdView::Dispose and never dereferenced, so it does not keep the
    // banner alive.
    const AdObject* displayedBanner = nullptr;

    void Log(std::string_view text) {
        if (log) Debug::Logf("ads/fb: {}", text);
    }
};

}  // namespace detail

using detail::Core;

namespace {

const char* ErrorText(AdLoadResult r) {
    switch (r) {
        case AdLoadResult::NetworkError:
            return "Network error";
        case AdLoadResult::Timeout:
            return "Request timed out";
        default:
            return "No fill";
    }
}

}  // namespace

// ---- AudienceNetwork ----

AudienceNetwork::AudienceNetwork(AdScheduler& scheduler, IAdPresenter& presenter,
                                 const AdSettings& settings)
    : core_(std::make_shared<Core>(scheduler, presenter, settings)) {}

// The entries are moved to a local declared before the lock, so they are destroyed after it is
// released. Freeing an advert also frees its handlers and whatever they captured, and that must
// not happen while mu is held.
AudienceNetwork::~AudienceNetwork() {
    std::vector<detail::Entry> dropped;
    std::lock_guard lock(core_->mu);
    dropped.swap(core_->queue);
}

// LoadAd reads this flag when the request is made, so a load requested earlier still fails even if
// this call comes before its answer.
void AudienceNetwork::Initialize() {
    std::lock_guard lock(core_->mu);
    if (core_->initialized) return;
    core_->initialized = true;
    core_->Log("initialized");
}

bool AudienceNetwork::IsInitialized() const {
    std::lock_guard lock(core_->mu);
    return core_->initialized;
}

// Swapping the queue out lets handlers run without the lock, so they can call LoadAd or Show,
// which lock mu themselves. The result counts the entries taken, including those Deliver discards.
int AudienceNetwork::DrainOnMainThread() {
    std::vector<detail::Entry> entries;
    {
        std::lock_guard lock(core_->mu);
        entries.swap(core_->queue);
    }
    for (auto& e : entries) e.object->Deliver(e.note, e.text);
    return static_cast<int>(entries.size());
}

void AudienceNetwork::ScriptLoads(AdKind kind, std::vector<AdLoadOutcome> outcomes) {
    std::lock_guard lock(core_->mu);
    core_->dice.Script(kind, std::move(outcomes));
}

// Loads already scheduled keep the outcome they drew; the random source is not reseeded.
void AudienceNetwork::SetSettings(const AdSettings& settings) {
    std::lock_guard lock(core_->mu);
    core_->network = settings.fb;
    core_->log = settings.log;
}

// ---- AdObject ----

AdObject::AdObject(std::weak_ptr<Core> core, std::string placementId, AdKind kind)
    : core_(std::move(core)), placementId_(std::move(placementId)), kind_(kind) {}

void AdObject::RegisterWithHost(HostAlive alive) { host_ = std::move(alive); }

void AdObject::Queue(Note n, std::string text) {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mu);
    core->queue.push_back({shared_from_this(), n, std::move(text)});
}

// The host and disposal are tested here rather than when queuing, since either can change while
// the entry waits.
void AdObject::Deliver(Note n, const std::string& text) {
    if (IsDisposed() || !host_ || !host_()) return;
    // Copies: a handler may replace or dispose what it runs from.
    switch (n) {
        case Note::Loaded:
            if (auto h = onLoaded) h();
            break;
        case Note::Error:
            if (auto h = onError) h(text);
            break;
        case Note::Impression:
            if (auto h = onImpression) h();
            break;
        case Note::Clicked:
            if (auto h = onClicked) h();
            break;
        default:
            if (auto h = HandlerFor(n)) h();
            break;
    }
}

// Makes the current advert invalid at once, draws an outcome and schedules the answer. The outcome
// is decided at request time; only its effect is delayed.
void AdObject::LoadAd() {
    auto core = core_.lock();
    if (!core) return;
    std::uint64_t gen;
    {
        std::lock_guard lock(mu_);
        if (disposed_) return;
        // Tags this request. After two quick calls the generations are 1 and 2; the first answer
        // finds loadGen_ at 2 and is discarded without a notification.
        gen = ++loadGen_;
        loaded_ = shown_ = false;
    }
    AdLoadOutcome o;
    bool initialized;
    {
        std::lock_guard lock(core->mu);
        initialized = core->initialized;
        o = core->dice.NextLoad(kind_, core->network.Kind(kind_));
        core->Log(fmt::format("{} requested ({})", KindKey(kind_), placementId_));
    }
    std::string error;
    if (!initialized)
        error = "Audience Network is not initialized";
    else if (placementId_.empty())
        error = "Invalid placement id";
    // A rejected request is answered through the scheduler too, with no delay, so the caller
    // learns of it from onError like any other failure.
    if (!error.empty()) o = {AdLoadResult::NoFill, 0, true};
    // A request that gets no answer sends no notification, and the advert stays invalid until
    // another LoadAd succeeds.
    if (!o.answers) return;
    core->scheduler.Schedule(o.delay, [self = shared_from_this(), gen, o, error] {
        auto c = self->core_.lock();
        if (!c) return;
        {
            std::lock_guard lock(self->mu_);
            if (self->disposed_ || gen != self->loadGen_) return;
            // Set before the notification is queued, so IsValid is already true when onLoaded
            // runs.
            self->loaded_ = error.empty() && o.result == AdLoadResult::Loaded;
        }
        if (error.empty() && o.result == AdLoadResult::Loaded) {
            c->Log(fmt::format("{} loaded ({})", KindKey(self->kind_), self->placementId_));
            self->Queue(Note::Loaded);
        } else {
            std::string text = error.empty() ? ErrorText(o.result) : error;
            c->Log(
                fmt::format("{} failed ({}): {}", KindKey(self->kind_), self->placementId_, text));
            self->Queue(Note::Error, text);
        }
    });
}

bool AdObject::IsValid() const {
    std::lock_guard lock(mu_);
    return loaded_ && !disposed_ && (kind_ == AdKind::Banner || !shown_);
}

void AdObject::Dispose() {
    {
        std::lock_guard lock(mu_);
        disposed_ = true;
        loaded_ = false;
    }
    // Handlers often capture the object itself; dropping them breaks that cycle.
    ClearOwnHandlers();
    onLoaded = nullptr;
    onError = nullptr;
    onImpression = nullptr;
    onClicked = nullptr;
}

bool AdObject::IsDisposed() const {
    std::lock_guard lock(mu_);
    return disposed_;
}

// Returns false, with nothing queued, when the advert is not valid, the drawn outcome is a failure
// or the presenter refuses. The first and last leave a loaded advert's state as it was, and so
// does the drawn failure, so a valid advert can be tried again.
bool AdObject::ShowFullScreen() {
    auto core = core_.lock();
    if (!core || !IsValid()) return false;
    FullScreenAd ad{AdNetwork::Fb, kind_, placementId_, 0};
    {
        std::lock_guard lock(core->mu);
        if (core->dice.NextShowFails(core->network.Kind(kind_))) {
            core->Log(fmt::format("{} could not be shown ({})", KindKey(kind_), placementId_));
            return false;
        }
        if (kind_ == AdKind::Rewarded) ad.videoSeconds = core->network.rewarded.video;
    }
    {
        std::lock_guard lock(mu_);
        // Marked before the presenter is called, so the advert is no longer valid while it is
        // being put up; a refusal below undoes this.
        shown_ = true;
    }
    // The callbacks own a reference, which keeps the advert alive for as long as the presenter
    // holds them.
    auto self = shared_from_this();
    FullScreenCallbacks cb;
    if (kind_ == AdKind::Rewarded) cb.onWatchedToEnd = [self] { self->Queue(Note::Completed); };
    // An exit other than Closed queues ActivityDestroyed alone, so that is the notification that
    // comes with every exit. A rewarded video watched to the end and closed gives Completed,
    // Closed, ActivityDestroyed.
    cb.onClosed = [self](AdExit exit) {
        if (exit == AdExit::Closed) self->Queue(Note::Closed);
        self->Queue(Note::ActivityDestroyed);
    };
    if (!core->presenter.ShowFullScreen(ad, std::move(cb))) {
        std::lock_guard lock(mu_);
        shown_ = false;
        return false;
    }
    core->Log(fmt::format("{} shown ({})", KindKey(kind_), placementId_));
    Queue(Note::Impression);
    return true;
}

// ---- AdView ----

std::shared_ptr<AdView> AdView::Create(AudienceNetwork& sdk, std::string placementId, AdSize size) {
    // The constructor is private, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr because Queue and LoadAd call shared_from_this.
    return std::shared_ptr<AdView>(new AdView(CoreOf(sdk), std::move(placementId), size));
}

int AdView::Height() const {
    switch (size_) {
        case AdSize::BannerHeight50:
            return 50;
        case AdSize::BannerHeight90:
            return 90;
        case AdSize::RectangleHeight250:
            return 250;
    }
    return 50;
}

// May be called again for the same banner, since being shown does not make a banner invalid.
bool AdView::Show(AdPosition position) {
    auto core = core_.lock();
    if (!core || !IsValid()) return false;
    {
        std::lock_guard lock(core->mu);
        // Takes over from any banner shown before. After A and then B are shown, disposing A
        // leaves B on screen, and only disposing B hides it.
        core->displayedBanner = this;
        core->Log(fmt::format("banner shown ({})", placementId_));
    }
    core->presenter.ShowBanner(
        {AdNetwork::Fb, placementId_, 0, Height(),
         position == AdPosition::Top ? BannerAnchor::TopCenter : BannerAnchor::BottomCenter});
    Queue(Note::Impression);
    return true;
}

// The base call comes first, so the banner is invalid and its handlers are gone before it is taken
// off. The presenter is called after the lock is released.
void AdView::Dispose() {
    AdObject::Dispose();
    auto core = core_.lock();
    if (!core) return;
    bool mine;
    {
        std::lock_guard lock(core->mu);
        mine = core->displayedBanner == this;
        if (mine) core->displayedBanner = nullptr;
    }
    if (mine) core->presenter.HideBanner(AdNetwork::Fb);
}

// ---- Full-screen adverts ----

std::shared_ptr<InterstitialAd> InterstitialAd::Create(AudienceNetwork& sdk,
                                                       std::string placementId) {
    return std::shared_ptr<InterstitialAd>(new InterstitialAd(CoreOf(sdk), std::move(placementId)));
}

bool InterstitialAd::Show() { return ShowFullScreen(); }

// Completed has no case because ShowFullScreen queues it for rewarded adverts only. An empty
// result makes Deliver skip the notification.
std::function<void()> InterstitialAd::HandlerFor(Note n) {
    if (n == Note::Closed) return onClosed;
    if (n == Note::ActivityDestroyed) return onActivityDestroyed;
    return nullptr;
}

std::shared_ptr<RewardedVideoAd> RewardedVideoAd::Create(AudienceNetwork& sdk,
                                                         std::string placementId) {
    return std::shared_ptr<RewardedVideoAd>(
        new RewardedVideoAd(CoreOf(sdk), std::move(placementId)));
}

bool RewardedVideoAd::Show() { return ShowFullScreen(); }

void InterstitialAd::ClearOwnHandlers() {
    onClosed = nullptr;
    onActivityDestroyed = nullptr;
}

void RewardedVideoAd::ClearOwnHandlers() {
    onCompleted = nullptr;
    onClosed = nullptr;
    onActivityDestroyed = nullptr;
}

std::function<void()> RewardedVideoAd::HandlerFor(Note n) {
    if (n == Note::Completed) return onCompleted;
    if (n == Note::Closed) return onClosed;
    if (n == Note::ActivityDestroyed) return onActivityDestroyed;
    return nullptr;
}

}  // namespace wm::sdk::fb
