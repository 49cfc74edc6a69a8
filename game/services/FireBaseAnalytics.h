// Analytics start-up: prepares the analytics client once per run. The object is made with the
// first scene and kept across every reload; the copy in each reloaded scene removes itself.
#pragma once

#include <atomic>
#include <memory>

#include "engine/core/Behaviour.h"

namespace wm {

struct AnalyticsApp;

// The client's application object, shared by the main thread and the client's worker, which
// sets it when the dependency check succeeds. Copies share one value, so a check that ends
// after its behaviour is gone still has somewhere safe to write. Owned by the client.
class AnalyticsAppRef {
  public:
    AnalyticsApp* get() const { return p_->load(std::memory_order_acquire); }
    void set(AnalyticsApp* a) const { p_->store(a, std::memory_order_release); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    std::shared_ptr<std::atomic<AnalyticsApp*>> p_ =
        std::make_shared<std::atomic<AnalyticsApp*>>(nullptr);
};

class FireBaseAnalytics : public Behaviour {
  public:
    static inline Ref<FireBaseAnalytics> I;

    // Empty until the dependency check reports the client available.
    AnalyticsAppRef app;

    // Claims the slot and survives loads; a later copy destroys its own object.
    void Awake() override;
    // Starts the dependency check; its continuation runs on the client's worker thread and
    // touches only `app` and the log.
    void Start() override;
};

}  // namespace wm
