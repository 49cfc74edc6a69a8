// Liveness gate of an SDK object: callbacks run through a pass, and closing the gate waits
// for passes held on other threads, so once Close returns no callback of that object runs
// again. A callback may close its own gate (it is not waited for).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace wm::sdk {

class LivenessGate {
  public:
    class Pass {
      public:
        Pass() = default;
        explicit Pass(LivenessGate* g) : gate_(g) {}
        Pass(Pass&& o) noexcept : gate_(std::exchange(o.gate_, nullptr)) {}
        Pass& operator=(Pass&&) = delete;
        ~Pass() {
            if (gate_) gate_->Leave();
        }
        explicit operator bool() const { return gate_ != nullptr; }

      private:
        LivenessGate* gate_ = nullptr;
    };

    // A pass, or an empty one when the gate is closed. Hold it while the callback runs.
    Pass Enter() {
        std::lock_guard lock(mu_);
        if (!open_) return Pass();
        inside_.push_back(std::this_thread::get_id());
        return Pass(this);
    }
    // Closes for good and waits until no other thread holds a pass.
    void Close() {
        std::unique_lock lock(mu_);
        open_ = false;
        auto self = std::this_thread::get_id();
        cv_.wait(lock, [&] {
            return std::all_of(inside_.begin(), inside_.end(), [&](auto id) { return id == self; });
        });
    }
    bool IsOpen() const {
        std::lock_guard lock(mu_);
        return open_;
    }

  private:
    void Leave() {
        std::lock_guard lock(mu_);
        auto it = std::find(inside_.begin(), inside_.end(), std::this_thread::get_id());
        if (it != inside_.end()) inside_.erase(it);
        cv_.notify_all();
    }
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = true;
    std::vector<std::thread::id> inside_;
};

}  // namespace wm::sdk
