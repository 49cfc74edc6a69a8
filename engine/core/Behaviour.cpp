/*
 * Passes a behaviour's delayed calls and coroutines to the current Engine, with the behaviour
 * itself as owner, so they can be cancelled per behaviour. These need a current engine; SetEnabled
 * also works without one.
 */
#include "engine/core/Behaviour.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace wm {

void Behaviour::SetEnabled(bool e) {
    if (enabled_ == e) return;
    // Stored before the engine is told, so its handler already sees the new state.
    enabled_ = e;
    if (Engine::HasCurrent()) Engine::Current().BehaviourEnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject().activeInHierarchy(); }

void Behaviour::Invoke(std::string name, float delay, std::function<void()> fn) {
    // A negative or non-finite delay counts as 0.
    Engine& e = Engine::Current();
    double d = std::isfinite(delay) ? std::max(0.f, delay) : 0.0;
    // Due at an absolute clock time: a 2.5 s delay asked for at 100 s is due at 102.5.
    e.timedCalls().Add(this, std::move(name), e.clock().timeExact() + d, std::move(fn));
}

void Behaviour::CancelInvoke(std::string_view name) {
    Engine::Current().timedCalls().Cancel(this, name, false);
}

void Behaviour::CancelInvoke() { Engine::Current().timedCalls().Cancel(this, {}, true); }

bool Behaviour::IsInvoking(std::string_view name) const {
    return Engine::Current().timedCalls().Has(this, name);
}

RoutineHandle Behaviour::StartCoroutine(Routine r) {
    return Engine::Current().routines().Start(this, std::move(r));
}

void Behaviour::StopCoroutine(RoutineHandle h) { Engine::Current().routines().Stop(h); }

void Behaviour::StopAllCoroutines() { Engine::Current().routines().StopOf(this); }

}  // namespace wm
