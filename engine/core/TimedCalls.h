// Calls of a behaviour's functions after a delay of game time (Invoke, CancelInvoke).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"

namespace wm {

class TimedCalls {
  public:
    // Runs `fn` when the clock reaches `due`, unless its owner is gone by then.
    void Add(Behaviour* owner, std::string name, double due, std::function<void()> fn);
    // Drops the owner's calls of that name (every call of the owner when `all`).
    void Cancel(const Behaviour* owner, std::string_view name, bool all);
    bool Has(const Behaviour* owner, std::string_view name) const;
    // Runs every call due at `now`, earliest first (in the order added when equal).
    void Run(double now);
    // Drops the calls of owners being destroyed (`dying`) or already gone.
    void ForgetDying();
    void Clear() { calls_.clear(); }

  private:
    struct Call {
        Ref<Behaviour> owner;
        const Behaviour* ownerPtr;
        std::string name;
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Call> calls_;
    uint64_t seq_ = 0;
};

}  // namespace wm
