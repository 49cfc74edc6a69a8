/*
 * Forwards timed calls and routines to the current engine, which holds them. Adding one passes
 * `this` along as its owner, so everything belonging to one behaviour can be cancelled together.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Engine.h"

namespace wm {

void Behaviour::SetEnabled(bool e) {
    // Setting the same value again does nothing, so the engine hears only of real changes. Without
    // a current engine just the flag changes.
    if (enabled_ == e) return;
    enabled_ = e;
    if (Engine::HasCurrent()) Engine::Current().BehaviourEnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject().activeInHierarchy(); }

void Behaviour::Invoke(std::string name, float delay, std::function<void()> fn) {
    Engine::Current().AddTimedCall(this, std::move(name), delay, std::move(fn));
}

void Behaviour::CancelInvoke(std::string_view name) {
    Engine::Current().CancelTimedCalls(this, name, false);
}

void Behaviour::CancelInvoke() { Engine::Current().CancelTimedCalls(this, {}, true); }

bool Behaviour::IsInvoking(std::string_view name) const {
    return Engine::Current().HasTimedCall(this, name);
}

RoutineHandle Behaviour::StartCoroutine(Routine r) {
    return Engine::Current().StartRoutine(this, std::move(r));
}

void Behaviour::StopCoroutine(RoutineHandle h) { Engine::Current().StopRoutine(h); }

void Behaviour::StopAllCoroutines() { Engine::Current().StopRoutinesOf(this); }

}  // namespace wm
