/*
 * Keeps delayed calls in an unsorted list and, on each Run, takes out the due ones, orders them
 * and calls them under a guard. A weak reference tells whether the owner still lives, while the
 * raw pointer serves only for matching.
 */
#include "engine/core/TimedCalls.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"

namespace wm {

void TimedCalls::Add(Behaviour* owner, std::string name, double due, std::function<void()> fn) {
    calls_.push_back({Ref<Behaviour>(owner), owner, std::move(name), due, seq_++, std::move(fn)});
}

void TimedCalls::Cancel(const Behaviour* owner, std::string_view name, bool all) {
    std::erase_if(calls_,
                  [&](const Call& t) { return t.ownerPtr == owner && (all || t.name == name); });
}

bool TimedCalls::Has(const Behaviour* owner, std::string_view name) const {
    for (auto& t : calls_)
        if (t.ownerPtr == owner && t.name == name && t.owner.Get()) return true;
    return false;
}

void TimedCalls::Run(double now) {
    // Due calls are moved out before any runs, because a function may add or cancel calls and so
    // change `calls_`. A call added meanwhile waits for the next Run, even if already due.
    std::vector<Call> due;
    for (auto it = calls_.begin(); it != calls_.end();) {
        if (it->due <= now + Clock::kTimeEpsilon) {
            due.push_back(std::move(*it));
            it = calls_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& t : due) {
        Behaviour* b = t.owner.Get();
        // Checked right before each call, as an earlier one may have destroyed this owner.
        if (!b || b->gameObject().isBeingDestroyed()) continue;
        Guarded(t.name.c_str(), b, [&] { t.fn(); });
    }
}

void TimedCalls::ForgetDying() {
    std::erase_if(calls_, [](const Call& t) {
        return !t.owner.Get() || t.owner->gameObject().isBeingDestroyed();
    });
}

}  // namespace wm
