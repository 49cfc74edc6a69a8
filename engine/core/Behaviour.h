// Behaviours: components with the lifecycle the frame loop calls. Engine order per frame:
// Start (first active frame), FixedUpdate + physics contacts, Update, timed calls and
// routines, tweens, LateUpdate; OnEnable/OnDisable on showing and hiding; OnDestroy last.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace wm {

class Collider;    // engine/physics
struct Collision;  // engine/physics

class Behaviour : public Component {
  public:
    bool enabled() const { return enabled_; }
    // Enabling an active behaviour runs OnEnable (and Awake first if it never ran).
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    // Physics: a solid contact began / this object entered a trigger.
    virtual void OnCollisionEnter(const Collision& /*c*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}

    // Timed call of an operation by its name, after `delay` seconds of game time.
    void Invoke(std::string name, float delay, std::function<void()> fn);
    template <class T>
    void Invoke(void (T::*fn)(), std::string name, float delay) {
        T* self = static_cast<T*>(this);
        Invoke(std::move(name), delay, [self, fn] { (self->*fn)(); });
    }
    // Cancels every pending timed call of that name on this behaviour.
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Starts a routine: it runs now up to its first wait.
    RoutineHandle StartCoroutine(Routine r);
    void StopCoroutine(RoutineHandle h);
    void StopAllCoroutines();

    // Lifecycle state, for the engine.
    bool awakened() const { return awakened_; }
    bool started() const { return started_; }

  private:
    friend class Engine;
    friend class GameObject;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
};

// Timed call by the operation's own name: WM_INVOKE(CheckVelocity, 8.f). Cancel and ask by
// the member too, so a renamed or misspelt operation fails to compile instead of never
// matching: WM_CANCEL_INVOKE(CheckVelocity), WM_IS_INVOKING(CheckVelocity).
#define WM_INVOKE(method, delay) \
    this->Invoke(&std::remove_pointer_t<decltype(this)>::method, #method, (delay))
#define WM_CANCEL_INVOKE(method) \
    ((void)&std::remove_pointer_t<decltype(this)>::method, this->CancelInvoke(#method))
#define WM_IS_INVOKING(method) \
    ((void)&std::remove_pointer_t<decltype(this)>::method, this->IsInvoking(#method))

}  // namespace wm
