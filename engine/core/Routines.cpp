/*
 * Drives coroutine frames kept in pool slots: Start runs a frame to its first wait, then Run
 * resumes it on later passes whenever that wait is over. A frame must not be destroyed while it
 * executes, so Stop only sets a flag on a running one, and Resume frees it after it has suspended.
 */
#include "engine/core/Routines.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"

namespace wm {

RoutineHandle Routines::Start(Behaviour* owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    if (!owner || !owner->gameObject().activeInHierarchy()) {
        Debug::LogErrorf("StartCoroutine: '{}' is not active", owner ? owner->name() : "?");
        h.destroy();
        return {};
    }
    RoutineHandle handle{pool_.Create({.handle = h, .owner = owner})};
    // The body may finish without waiting at all; its slot is then already freed when the handle
    // is returned.
    Resume(handle.Slot());
    return handle;
}

void Routines::Free(uint32_t slot) {
    pool_.At(slot).handle.destroy();
    pool_.Destroy(pool_.HandleAt(slot));
}

void Routines::Resume(uint32_t slot) {
    Routine::Handle h = pool_.At(slot).handle;
    pool_.At(slot).running = true;
    h.promise().wait = Routine::promise_type::Wait::None;
    h.resume();
    Slot& s = pool_.At(slot);  // the pool may have grown meanwhile
    s.running = false;
    if (auto err = h.promise().error) {
        // The error is moved out of the promise and rethrown inside the guard, which reports it;
        // the stop flag then has the frame freed below.
        h.promise().error = nullptr;
        Behaviour* b = s.owner.Get();
        Guarded("routine", b, [&] { std::rethrow_exception(err); });
        s.stop = true;
    }
    if (h.done() || pool_.At(slot).stop) Free(slot);
}

void Routines::Run(double now, uint64_t frame) {
    // The count is taken once, so slots added by routines started during this pass are not visited
    // until the next.
    const uint32_t n = pool_.SlotCount();
    for (uint32_t i = 0; i < n; ++i) {
        if (!pool_.Used(i)) continue;
        Slot& s = pool_.At(i);
        if (s.running) continue;
        auto& p = s.handle.promise();
        Behaviour* owner = s.owner.Get();
        bool ready = false;
        if (!owner) {
            s.stop = true;
        } else if (p.waitFrame < frame) {
            switch (p.wait) {
                case Routine::promise_type::Wait::Seconds:
                    ready = now + Clock::kTimeEpsilon >= p.until;
                    break;
                case Routine::promise_type::Wait::Until: {
                    // An empty condition counts as met. One that throws leaves `ready` false and
                    // is asked again in a later frame.
                    Guarded("WaitUntil", owner, [&] { ready = !p.ready || p.ready(); });
                    break;
                }
                case Routine::promise_type::Wait::Frame:
                case Routine::promise_type::Wait::None:
                    ready = true;
                    break;
            }
        }
        // Looked up again instead of using `s`, since the condition may have started routines and
        // grown the pool.
        if (pool_.At(i).stop) {
            Free(i);
            continue;
        }
        if (ready) Resume(i);
    }
}

void Routines::Stop(RoutineHandle h) {
    if (!IsAlive(h)) return;
    Slot& s = pool_.At(h.Slot());
    if (s.running) {
        s.stop = true;  // freed once it has suspended
        return;
    }
    Free(h.Slot());
}

void Routines::StopOf(const Behaviour* owner) {
    for (uint32_t i = 0; i < pool_.SlotCount(); ++i)
        if (pool_.Used(i) && pool_.At(i).owner.id() == owner->id())
            Stop(RoutineHandle{pool_.HandleAt(i)});
}

bool Routines::IsAlive(RoutineHandle h) const {
    const Slot* s = pool_.Get(h);
    return s && !s->stop;
}

size_t Routines::Count() const {
    size_t n = 0;
    // A routine stopped from inside itself still holds its slot but no longer counts.
    for (uint32_t i = 0; i < pool_.SlotCount(); ++i) n += pool_.Used(i) && !pool_.At(i).stop;
    return n;
}

void Routines::Clear() {
    for (uint32_t i = 0; i < pool_.SlotCount(); ++i)
        if (pool_.Used(i)) pool_.At(i).handle.destroy();
    pool_.Clear();
}

}  // namespace wm
