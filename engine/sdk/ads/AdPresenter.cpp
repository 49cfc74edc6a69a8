/*
 * Keeps at most one full-screen advert and one banner per network in memory and draws nothing. An
 * accepted show stores its callbacks until End takes the advert down and fires them. End is
 * reached either through a user-action method or, under the self-acting policies, through a task
 * posted to the main thread.
 */
#include "engine/sdk/ads/AdPresenter.h"

#include "engine/core/MainThread.h"

namespace wm::sdk {

HeadlessAdPresenter::HeadlessAdPresenter(Policy policy) : policy_(policy) {}

HeadlessAdPresenter::~HeadlessAdPresenter() { *alive_ = false; }

void HeadlessAdPresenter::ShowBanner(const BannerSpec& banner) {
    banners_[banner.network] = banner;
}

void HeadlessAdPresenter::HideBanner(AdNetwork network) { banners_.erase(network); }

bool HeadlessAdPresenter::ShowFullScreen(const FullScreenAd& ad, FullScreenCallbacks callbacks) {
    if (up_) return false;
    up_ = ad;
    callbacks_ = std::move(callbacks);
    ++shownCount_;
    std::uint64_t serial = ++serial_;
    if (policy_ != Policy::Wait) {
        // Act at the next drain, never inside the show call.
        MainThread::Post([this, serial, watch = policy_ == Policy::WatchToEnd,
                          alive = std::weak_ptr<bool>(alive_)] {
            auto a = alive.lock();
            // The task can run after the presenter is gone or its advert has been replaced. If
            // show 1 is closed by hand and show 2 goes up before the drain, the task holds serial
            // 1 while serial_ is 2, so show 2 stays up.
            if (!a || !*a || serial != serial_ || !up_) return;
            End(watch, AdExit::Closed);
        });
    }
    return true;
}

bool HeadlessAdPresenter::End(bool watched, AdExit exit) {
    if (!up_) return false;
    FullScreenCallbacks cb = std::move(callbacks_);
    // Read before up_ is reset below.
    bool rewarded = up_->kind == AdKind::Rewarded;
    up_.reset();
    callbacks_ = {};
    // The advert is gone before the callbacks run, so they may show the next one.
    if (watched && rewarded && cb.onWatchedToEnd) cb.onWatchedToEnd();
    if (cb.onClosed) cb.onClosed(exit);
    return true;
}

bool HeadlessAdPresenter::Watch() { return End(true, AdExit::Closed); }
bool HeadlessAdPresenter::Skip() { return End(false, AdExit::Closed); }
bool HeadlessAdPresenter::Close() { return End(false, AdExit::Closed); }
bool HeadlessAdPresenter::Dismiss() { return End(false, AdExit::Dismissed); }

std::optional<FullScreenAd> HeadlessAdPresenter::OnScreen() const { return up_; }

std::vector<BannerSpec> HeadlessAdPresenter::Banners() const {
    std::vector<BannerSpec> out;
    for (auto& [n, b] : banners_) out.push_back(b);
    return out;
}

}  // namespace wm::sdk
