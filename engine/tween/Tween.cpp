/*
 * Moves transforms and plain float values over time. The Tweens functions fill a Desc; Start
 * checks it, stores a Record in the pool and its callables in calls_ under the same slot index,
 * and returns a handle. Each Advance walks running_, and Step uses up the delay, captures the
 * start value, applies the eased value and completes the tween at its last loop. Ending a tween
 * only marks its record dead; Compact frees it after the pass. Getters, setters and callbacks may
 * start or kill tweens, so records are looked up again after such calls, and busy_ refuses a
 * nested pass.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <exception>

#include "engine/core/Log.h"

namespace wm {

namespace {

// Handles and the Tweens functions reach the system through this pointer. While it is null, handle
// calls do nothing and new tweens are refused with an error.
TweenSystem* g_current = nullptr;

// Seconds. Float frame times rarely sum to a duration exactly; 60 frames of 1/60 s must
// finish a 1 s tween in the 60th pass, not the 61st.
constexpr double kTimeEpsilon = 1e-5;

float& Axis(Vec3& v, uint8_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The game object a tween on `o` belongs to, for killing by game object.
ObjectId OwnerOf(const Object& o) {
    if (auto* c = dynamic_cast<const Component*>(&o)) return c->gameObject().id();
    return o.id();
}

}  // namespace

// ---------------------------------------------------------------- handle

bool TweenHandle::IsValid() const {
    TweenSystem* s = TweenSystem::Current();
    return s && s->IsValid(*this);
}
bool TweenHandle::IsPlaying() const {
    TweenSystem* s = TweenSystem::Current();
    return s && s->IsPlaying(*this);
}
// The negative param makes Evaluate use the curve's own default.
TweenHandle TweenHandle::SetEase(Ease ease) const { return SetEase(ease, -1.f); }
TweenHandle TweenHandle::SetEase(Ease ease, float param) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetEase(*this, ease, param);
    return *this;
}
TweenHandle TweenHandle::SetDelay(float seconds) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetDelay(*this, seconds);
    return *this;
}
TweenHandle TweenHandle::SetLoops(int loops, LoopType /*type*/) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetLoops(*this, loops);
    return *this;
}
TweenHandle TweenHandle::OnComplete(std::function<void()> fn) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetOnComplete(*this, std::move(fn));
    return *this;
}
TweenHandle TweenHandle::SetTarget(const Object& owner) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetTarget(*this, owner);
    return *this;
}
void TweenHandle::Kill(bool complete) const {
    if (TweenSystem* s = TweenSystem::Current()) s->Kill(*this, complete);
}

// ---------------------------------------------------------------- system

TweenSystem::TweenSystem() {
    if (g_current) Debug::LogWarning("a second tween system replaces the current one");
    g_current = this;
}

TweenSystem::~TweenSystem() {
    // A newer system may have taken the place already; its pointer must survive the death of the
    // older one.
    if (g_current == this) g_current = nullptr;
    // A system that dies before its engine must not be called again.
    if (Engine::HasCurrent()) Engine::Current().RemoveSystem(this);
}

TweenSystem* TweenSystem::Current() { return g_current; }

TweenSystem::Record* TweenSystem::Find(TweenHandle h) {
    return const_cast<Record*>(static_cast<const TweenSystem*>(this)->Find(h));
}

// Refuses a dead record although it keeps its slot until Compact, so a killed tween's handle stops
// working at once, even in the middle of a pass.
const TweenSystem::Record* TweenSystem::Find(TweenHandle h) const {
    const Record* r = pool_.Get(h);
    return r && r->phase == Phase::Live ? r : nullptr;
}

// Refuses a tween that could never run (no target, missing callables, an end value that is not
// finite) with an empty handle, but repairs a bad duration to 0. The start value is not read here;
// Capture does that when the tween first runs.
TweenHandle TweenSystem::Start(Desc desc) {
    const bool onTransform = desc.kind != Kind::Float;
    if (onTransform && !desc.target) {
        Debug::LogError("tween: no target transform; the tween is ignored");
        return {};
    }
    if (!onTransform && (!desc.get || !desc.set)) {
        Debug::LogError("tween: a value tween needs a getter and a setter; ignored");
        return {};
    }
    if (!Finite(desc.end) || !Finite(desc.aux)) {
        Debug::LogErrorf("tween on '{}': end value is not a number; ignored",
                         desc.target ? desc.target->name() : std::string("value"));
        return {};
    }
    if (!std::isfinite(desc.duration) || desc.duration < 0.f) {
        Debug::LogErrorf("tween: duration {} is not a usable number of seconds; using 0",
                         desc.duration);
        desc.duration = 0.f;
    }

    const TweenHandle handle{pool_.Create({})};
    // Records and Calls share the slot index, so calls_ must grow to the pool's size before it is
    // indexed below.
    const uint32_t index = handle.Slot();
    while (calls_.size() < pool_.SlotCount()) calls_.emplace_back();
    Record& r = pool_.At(index);
    r.kind = desc.kind;
    r.axis = desc.axis;
    r.duration = desc.duration;
    r.to = desc.end;
    r.aux = desc.aux;
    if (desc.target) {
        r.hasTarget = true;
        r.target = desc.target->id();
        r.targetOwner = OwnerOf(*desc.target);
    }
    // The target rotation is fixed now, while LookAt has to wait for Capture because its end
    // depends on where the transform is by then.
    if (r.kind == Kind::LocalRotate) r.qTo = Quat::Euler(desc.end);
    Calls& c = calls_[index];
    c.onComplete = nullptr;
    c.get = std::move(desc.get);
    c.set = std::move(desc.set);
    running_.push_back(index);
    ++live_;
    return handle;
}

// Stricter than Find: a live record whose target or linked object has been destroyed is already
// invalid here, though its phase changes only at its next Step or Kill.
bool TweenSystem::IsValid(TweenHandle h) const {
    const Record* r = Find(h);
    bool alive = false;
    if (r) LiveTarget(*r, alive);
    return alive;
}

bool TweenSystem::IsPlaying(TweenHandle h) const {
    const Record* r = Find(h);
    return r && r->delayLeft <= 0 && IsValid(h);
}

void TweenSystem::SetEase(TweenHandle h, Ease ease, float param) {
    if (Record* r = Find(h)) {
        r->ease = ease;
        r->easeParam = param;
    }
}

void TweenSystem::SetDelay(TweenHandle h, float seconds) {
    Record* r = Find(h);
    // Once the start value is captured a delay no longer has meaning, so late calls are ignored.
    // Earlier calls replace the delay and do not add to it.
    if (!r || r->started) return;
    if (!std::isfinite(seconds) || seconds < 0.f) {
        Debug::LogErrorf("tween: delay {} is not a usable number of seconds; using 0", seconds);
        seconds = 0.f;
    }
    r->delayLeft = seconds;
}

void TweenSystem::SetLoops(TweenHandle h, int loops) {
    // Negative counts all become -1, which loops without end, and 0 becomes 1: -3 gives -1, 0
    // gives 1, 4 stays 4.
    if (Record* r = Find(h)) r->loops = loops < 0 ? -1 : std::max(loops, 1);
}

void TweenSystem::SetOnComplete(TweenHandle h, std::function<void()> fn) {
    if (Find(h)) calls_[h.Slot()].onComplete = std::move(fn);
}

// Ties the tween's life to the owner without changing what it writes: it ends when the owner is
// gone, and KillTarget finds it through the owner. A later call replaces the earlier link.
void TweenSystem::SetTarget(TweenHandle h, const Object& owner) {
    if (Record* r = Find(h)) {
        r->link = owner.id();
        r->linkOwner = OwnerOf(owner);
    }
}

// The phase check makes repeated calls harmless to the counters. Slot and callables stay in place
// until Compact, so a setter may kill its own tween while it is still executing.
void TweenSystem::MarkDead(Record& r) {
    if (r.phase != Phase::Live) return;
    r.phase = Phase::Dead;
    --live_;
    ++dead_;
}

// Sets alive to false when the linked object or the target no longer exists. A null result alone
// does not mean dead: float tweens have no target and return null with alive true.
Object* TweenSystem::LiveTarget(const Record& r, bool& alive) const {
    alive = true;
    if (!r.link.IsNull() && !ObjectTable::Find(r.link)) alive = false;
    if (!r.hasTarget) return nullptr;
    Object* o = ObjectTable::Find(r.target);
    if (!o) alive = false;
    return o;
}

// Without complete the tween just stops where it is. With it, the end value is written and the
// callback runs, even during the delay or for an endless loop; if the target is gone, neither
// happens.
void TweenSystem::Kill(TweenHandle h, bool complete) {
    Record* r = Find(h);
    if (!r) return;
    if (!complete) {
        MarkDead(*r);
        return;
    }
    bool alive;
    Object* target = LiveTarget(*r, alive);
    if (!alive) {
        MarkDead(*r);
        return;
    }
    ++busy_;  // the callback must not run a pass that recycles this record
    try {
        // A tween that never ran still needs Capture, because LookAt works out its end rotation
        // there. The getter may kill the tween, hence the phase check before Complete.
        if (!r->started) Capture(h.Slot(), target);
        if (pool_.At(h.Slot()).phase == Phase::Live) Complete(h.Slot(), target);
    } catch (const std::exception& e) {
        Debug::LogErrorf("tween stopped by an error in its value or callback: {}", e.what());
        MarkDead(pool_.At(h.Slot()));
    } catch (...) {
        Debug::LogError("tween stopped by an unknown error in its value or callback");
        MarkDead(pool_.At(h.Slot()));
    }
    --busy_;
}

// Returns how many tweens it ended. Matches are gathered first, since completion callbacks can
// append to running_ and would upset a loop over it.
int TweenSystem::KillTarget(const Object& target, bool complete) {
    const ObjectId id = target.id();
    // A game object also matches tweens on its components, through the stored owner ids. A
    // component matches only tweens that target or link to that component itself.
    const bool whole = dynamic_cast<const GameObject*>(&target) != nullptr;
    std::vector<TweenHandle> hit;
    for (uint32_t index : running_) {
        const Record& r = pool_.At(index);
        if (r.phase != Phase::Live) continue;
        bool match =
            whole ? (r.targetOwner == id || r.linkOwner == id) : (r.target == id || r.link == id);
        if (match) hit.push_back(TweenHandle{pool_.HandleAt(index)});
    }
    // Completions may kill or start other tweens, so each handle is checked again.
    int killed = 0;
    for (TweenHandle h : hit) {
        if (!IsValid(h)) continue;
        Kill(h, complete);
        ++killed;
    }
    return killed;
}

// Unlinked float tweens have no object whose destruction would end them, so they are stopped here,
// without end value or callback. The others end once their target or linked object is gone.
void TweenSystem::BeforeSceneUnload() {
    for (uint32_t index : running_) {
        Record& r = pool_.At(index);
        if (r.kind == Kind::Float && r.link.IsNull()) MarkDead(r);
    }
}

void TweenSystem::KillAll() {
    for (uint32_t index : running_) MarkDead(pool_.At(index));
}

// Runs one pass over the tweens present at its start. An error thrown by one tween ends that tween
// only, and the rest still get their step.
void TweenSystem::Advance(float dt) {
    if (busy_ > 0) {
        Debug::LogError("tween pass started from inside a tween callback; ignored");
        return;
    }
    // A bad or negative dt counts as 0. The pass still runs, so new tweens without a delay capture
    // their start and those of zero duration complete.
    const double step = std::isfinite(dt) && dt > 0.f ? dt : 0.0;
    ++busy_;
    // Tweens started during the pass are appended and wait for the next one.
    const size_t n = running_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = running_[i];
        if (pool_.At(index).phase != Phase::Live) continue;
        try {
            Step(index, step);
        } catch (const std::exception& e) {
            Debug::LogErrorf("tween stopped by an error in its value or callback: {}", e.what());
            MarkDead(pool_.At(index));
        } catch (...) {
            Debug::LogError("tween stopped by an unknown error in its value or callback");
            MarkDead(pool_.At(index));
        }
    }
    --busy_;
    // Slots are freed only here, after the loop, so an index held by Step or Complete cannot be
    // handed to another tween meanwhile.
    if (dead_ > 0) Compact();
}

// Moves one tween on by dt seconds. The order matters: check the target, use up the delay, capture
// the start, then apply a value or handle the end of a loop.
void TweenSystem::Step(uint32_t index, double dt) {
    Record* r = &pool_.At(index);
    bool alive;
    Object* target = LiveTarget(*r, alive);
    if (!alive) {
        MarkDead(*r);
        return;
    }
    double t = dt;
    if (r->delayLeft > 0) {
        r->delayLeft -= dt;
        if (r->delayLeft > kTimeEpsilon) return;
        // Time beyond the delay goes to the tween itself: with 0.1 s left and a dt of 0.25 s, it
        // starts 0.15 s in.
        t = std::max(0.0, -r->delayLeft);
        r->delayLeft = 0;
    }
    if (!r->started) {
        Capture(index, target);  // may run a getter that starts tweens
        r = &pool_.At(index);
        if (r->phase != Phase::Live) return;
    }
    r->elapsed += t;
    const double duration = r->duration;
    if (r->elapsed + kTimeEpsilon < duration) {
        const float u = static_cast<float>(r->elapsed / duration);
        Apply(index, target, u, Evaluate(r->ease, u, r->easeParam), false);
        return;
    }
    // The end of a loop.
    if (r->loops >= 0 && r->loopsDone + 1 >= r->loops) {
        Complete(index, target);
        return;
    }
    // Handled apart because the division below needs a real duration. Such a tween counts one loop
    // per pass and writes its end value.
    if (duration <= kTimeEpsilon) {
        r->elapsed = 0;
        if (r->loops >= 0) ++r->loopsDone;
        Apply(index, target, 1.f, 1.f, true);
        return;
    }
    // A long step may cover several loops. With duration 0.5 and elapsed 1.3, laps is 2, elapsed
    // becomes 0.3 and u is 0.6; with loops = 3, loopsDone goes from 0 to 2.
    const double laps = std::floor((r->elapsed + kTimeEpsilon) / duration);
    if (r->loops >= 0) {
        if (r->loopsDone + laps >= r->loops) {
            Complete(index, target);
            return;
        }
        r->loopsDone += static_cast<int32_t>(laps);
    }
    // The epsilon can count a lap slightly early, which would leave a tiny negative remainder; the
    // max turns it into 0.
    r->elapsed = std::max(0.0, r->elapsed - laps * duration);
    const float u = static_cast<float>(r->elapsed / duration);
    Apply(index, target, u, Evaluate(r->ease, u, r->easeParam), false);
}

// Reads the start value when the tween first runs, after its delay, so it begins from where the
// object is then.
void TweenSystem::Capture(uint32_t index, Object* target) {
    Record& r = pool_.At(index);
    // Set before the getter runs, so a getter that completes its own tween through Kill does not
    // capture a second time.
    r.started = true;
    if (r.kind == Kind::Float) {
        const float v = calls_[index].get();  // calls_ is a deque: stays put if this starts tweens
        pool_.At(index).from.x = v;
        return;
    }
    auto* tr = static_cast<Transform*>(target);
    switch (r.kind) {
        case Kind::Move:
        case Kind::Jump:
            r.from = tr->position();
            break;
        case Kind::MoveAxis: {
            Vec3 p = tr->position();
            r.from.x = Axis(p, r.axis);
            break;
        }
        case Kind::LocalMove:
            r.from = tr->localPosition();
            break;
        case Kind::LocalMoveAxis: {
            Vec3 p = tr->localPosition();
            r.from.x = Axis(p, r.axis);
            break;
        }
        case Kind::Scale:
            r.from = tr->localScale();
            break;
        case Kind::LocalRotate:
            r.qFrom = tr->localRotation();
            break;
        case Kind::LocalRotate360:
            r.from = tr->localEulerAngles();
            break;
        case Kind::LookAt: {
            r.qFrom = tr->rotation();
            // The direction is taken once, so later movement of the transform does not change the
            // end rotation. Closer than about 1e-6 units there is no usable direction, and the
            // rotation stays as it is.
            Vec3 d = r.to - tr->position();
            r.qTo = d.sqrMagnitude() > 1e-12f ? Quat::LookRotation(d, r.aux) : r.qFrom;
            break;
        }
        case Kind::Float:
            break;
    }
}

// Writes one value. With end set, the stored end is written as it is, free of interpolation
// rounding. Only Jump uses linear, so its hops keep an even rhythm while the ground path is eased.
void TweenSystem::Apply(uint32_t index, Object* target, float linear, float eased, bool end) {
    const Record& r = pool_.At(index);
    if (r.kind == Kind::Float) {
        const float v = end ? r.to.x : Lerp(r.from.x, r.to.x, eased);
        calls_[index].set(v);  // the record may move while the setter runs; not read after
        return;
    }
    auto* tr = static_cast<Transform*>(target);
    switch (r.kind) {
        case Kind::Move:
            tr->SetPosition(end ? r.to : Lerp(r.from, r.to, eased));
            break;
        case Kind::MoveAxis: {
            // The position is read afresh and one axis replaced, so separate tweens can drive x, y
            // and z of one transform together. The single value sits in from.x and to.x whichever
            // axis it is for.
            Vec3 p = tr->position();
            Axis(p, r.axis) = end ? r.to.x : Lerp(r.from.x, r.to.x, eased);
            tr->SetPosition(p);
            break;
        }
        case Kind::LocalMove:
            tr->SetLocalPosition(end ? r.to : Lerp(r.from, r.to, eased));
            break;
        case Kind::LocalMoveAxis: {
            Vec3 p = tr->localPosition();
            Axis(p, r.axis) = end ? r.to.x : Lerp(r.from.x, r.to.x, eased);
            tr->SetLocalPosition(p);
            break;
        }
        case Kind::Jump: {
            if (end) {
                tr->SetPosition(r.to);
                break;
            }
            // Each hop is a parabola in time over the eased line: 0 at its ends, power at its
            // middle.
            Vec3 p = Lerp(r.from, r.to, eased);
            // aux holds the jump power in x and the number of hops in y. With power 2, 2 hops and
            // linear 0.375, x and s are 0.75 and the lift is 4 * 2 * 0.75 * 0.25 = 1.5.
            const float x = linear * r.aux.y;
            const float s = x - std::floor(x);
            p.y += 4.f * r.aux.x * s * (1.f - s);
            tr->SetPosition(p);
            break;
        }
        case Kind::Scale:
            tr->SetLocalScale(end ? r.to : Lerp(r.from, r.to, eased));
            break;
        case Kind::LocalRotate:
            tr->SetLocalRotation(end ? r.qTo : Quat::Slerp(r.qFrom, r.qTo, eased));
            break;
        case Kind::LocalRotate360:
            // Interpolating the angles themselves allows full turns: 0 to 360 passes through 180,
            // whereas the quaternions for 0 and 360 describe the same rotation and would show no
            // movement.
            tr->SetLocalEulerAngles(end ? r.to : Lerp(r.from, r.to, eased));
            break;
        case Kind::LookAt:
            tr->SetRotation(end ? r.qTo : Quat::Slerp(r.qFrom, r.qTo, eased));
            break;
        case Kind::Float:
            break;
    }
}

// Writes the end value, marks the tween dead, then runs the callback. An error in the setter goes
// up to Advance or Kill; one in the callback is logged here.
void TweenSystem::Complete(uint32_t index, Object* target) {
    Apply(index, target, 1.f, 1.f, true);
    Record& r = pool_.At(index);
    if (r.phase != Phase::Live) return;  // its own setter killed it
    // Dead before the callback runs, so a Kill from inside it finds nothing and cannot complete
    // the tween twice.
    MarkDead(r);
    std::function<void()> fn = std::move(calls_[index].onComplete);
    calls_[index].onComplete = nullptr;
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogErrorf("error in a tween's completion callback: {}", e.what());
    } catch (...) {
        Debug::LogError("unknown error in a tween's completion callback");
    }
}

// Closes the gaps in running_ in place and keeps the order of the live tweens. Clearing Calls
// releases whatever the callables had captured.
void TweenSystem::Compact() {
    size_t w = 0;
    for (uint32_t index : running_) {
        Record& r = pool_.At(index);
        if (r.phase == Phase::Live) {
            running_[w++] = index;
            continue;
        }
        calls_[index] = Calls{};
        pool_.Destroy(pool_.HandleAt(index));
    }
    running_.resize(w);
    dead_ = 0;
}

// ---------------------------------------------------------------- facade

namespace Tweens {

namespace {
TweenHandle Begin(TweenSystem::Desc desc) {
    TweenSystem* s = TweenSystem::Current();
    if (!s) {
        Debug::LogError("no tween system is running; the tween is ignored");
        return {};
    }
    return s->Start(std::move(desc));
}

// For a single axis, end carries the value in x and axis (0, 1 or 2) says where it goes. The
// meaning of aux depends on the kind: power and count for Jump, the up vector for LookAt.
TweenHandle OnTransform(TweenSystem::Kind kind, Transform& t, Vec3 end, float duration,
                        uint8_t axis = 0, Vec3 aux = {}) {
    TweenSystem::Desc desc;
    desc.kind = kind;
    desc.axis = axis;
    desc.target = &t;
    desc.duration = duration;
    desc.end = end;
    desc.aux = aux;
    return Begin(std::move(desc));
}
using K = TweenSystem::Kind;
}  // namespace

TweenHandle DOMove(Transform& t, Vec3 end, float duration) {
    return OnTransform(K::Move, t, end, duration);
}
TweenHandle DOMoveX(Transform& t, float endX, float duration) {
    return OnTransform(K::MoveAxis, t, {endX, 0, 0}, duration, 0);
}
TweenHandle DOMoveY(Transform& t, float endY, float duration) {
    return OnTransform(K::MoveAxis, t, {endY, 0, 0}, duration, 1);
}
TweenHandle DOMoveZ(Transform& t, float endZ, float duration) {
    return OnTransform(K::MoveAxis, t, {endZ, 0, 0}, duration, 2);
}
TweenHandle DOLocalMove(Transform& t, Vec3 end, float duration) {
    return OnTransform(K::LocalMove, t, end, duration);
}
TweenHandle DOLocalMoveX(Transform& t, float endX, float duration) {
    return OnTransform(K::LocalMoveAxis, t, {endX, 0, 0}, duration, 0);
}
TweenHandle DOLocalMoveY(Transform& t, float endY, float duration) {
    return OnTransform(K::LocalMoveAxis, t, {endY, 0, 0}, duration, 1);
}
TweenHandle DOLocalMoveZ(Transform& t, float endZ, float duration) {
    return OnTransform(K::LocalMoveAxis, t, {endZ, 0, 0}, duration, 2);
}

TweenHandle DOJump(Transform& t, Vec3 end, float jumpPower, int numJumps, float duration) {
    if (numJumps < 1) {
        Debug::LogWarningf("jump tween on '{}': {} jumps; making one", t.name(), numJumps);
        numJumps = 1;
    }
    return OnTransform(K::Jump, t, end, duration, 0, {jumpPower, static_cast<float>(numJumps), 0});
}

TweenHandle DOScale(Transform& t, Vec3 end, float duration) {
    return OnTransform(K::Scale, t, end, duration);
}
TweenHandle DOScale(Transform& t, float end, float duration) {
    return OnTransform(K::Scale, t, {end, end, end}, duration);
}

TweenHandle DOLocalRotate(Transform& t, Vec3 endEuler, float duration, RotateMode mode) {
    return OnTransform(mode == RotateMode::FastBeyond360 ? K::LocalRotate360 : K::LocalRotate, t,
                       endEuler, duration);
}

TweenHandle DOLookAt(Transform& t, Vec3 worldPoint, float duration, Vec3 up) {
    return OnTransform(K::LookAt, t, worldPoint, duration, 0, up);
}

// The tween knows no object, so what the callables refer to must outlive it. SetTarget ties it to
// an owner; without that, BeforeSceneUnload stops it.
TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end,
               float duration) {
    TweenSystem::Desc desc;
    desc.kind = K::Float;
    desc.duration = duration;
    desc.end = {end, 0, 0};
    desc.get = std::move(get);
    desc.set = std::move(set);
    return Begin(std::move(desc));
}

TweenHandle DOFade(const Object& owner, std::function<float()> getAlpha,
                   std::function<void(float)> setAlpha, float endAlpha, float duration) {
    // The link ends the fade when the owner is destroyed, before the setter is called again in a
    // later pass.
    return To(std::move(getAlpha), std::move(setAlpha), endAlpha, duration).SetTarget(owner);
}

TweenHandle DOFade(std::function<float()> getAlpha, std::function<void(float)> setAlpha,
                   float endAlpha, float duration) {
    return To(std::move(getAlpha), std::move(setAlpha), endAlpha, duration);
}

int Kill(const Object& target, bool complete) {
    TweenSystem* s = TweenSystem::Current();
    return s ? s->KillTarget(target, complete) : 0;
}

}  // namespace Tweens

}  // namespace wm
