// Small types shared by the three ad network stand-ins: which network, which kind of
// advert, where a banner sits, and a thread-safe multicast event for SDK-side events.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace wm::sdk {

enum class AdNetwork { AdMob = 0, EngineAds = 1, Fb = 2 };
enum class AdKind { Banner = 0, Interstitial = 1, Rewarded = 2 };

// Lower-case names used in settings keys and log lines: "admob", "engine", "fb".
const char* NetworkKey(AdNetwork n);
// "banner", "interstitial", "rewarded".
const char* KindKey(AdKind k);

// Where a banner is anchored on screen.
enum class BannerAnchor {
    TopLeft,
    TopCenter,
    TopRight,
    Center,
    BottomLeft,
    BottomCenter,
    BottomRight
};

// A banner as the presenter draws it. Sizes in density-independent points; width 0 means
// the full width of the screen.
struct BannerSpec {
    AdNetwork network = AdNetwork::AdMob;
    std::string unitId;
    int width = 320;
    int height = 50;
    BannerAnchor anchor = BannerAnchor::TopCenter;
};

// A multicast event that handlers may join from any thread and that the SDK raises on its
// own thread. Handlers run outside the lock, in the order they were added.
template <class... Args>
class AdEvent {
  public:
    using Handler = std::function<void(Args...)>;
    void Add(Handler h) {
        std::lock_guard lock(mu_);
        handlers_.push_back(std::move(h));
    }
    void Clear() {
        std::lock_guard lock(mu_);
        handlers_.clear();
    }
    int Count() const {
        std::lock_guard lock(mu_);
        return static_cast<int>(handlers_.size());
    }
    void Raise(Args... args) const {
        std::vector<Handler> copy;
        {
            std::lock_guard lock(mu_);
            copy = handlers_;
        }
        for (auto& h : copy)
            if (h) h(args...);
    }

  private:
    mutable std::mutex mu_;
    std::vector<Handler> handlers_;
};

}  // namespace wm::sdk
