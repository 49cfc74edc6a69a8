// Tweens: values that glide from where they are to a target over seconds of game time
// (the scaled clock, so slow motion slows them). TweenSystem owns every tween in a pool of
// records; game code starts them through the Tweens:: functions and keeps TweenHandles.
//
//   _MoveTween = Tweens::DOMove(transform(), _EndPoint, _Speed)
//                    .SetEase(Ease::Linear)
//                    .OnComplete([this] { TurnAround(); });
//
// Rules every tween follows:
// - The default ease is OutQuad (kDefaultEase).
// - Targets are held weakly. A tween whose target has been destroyed ends silently: no
//   callback, no error.
// - The start value is read when the tween starts, i.e. in the first pass after its delay.
//   A tween started before the system's pass of a frame (in Update, a timed call, a routine)
//   first advances in that pass; one started during the pass (in a completion callback)
//   joins the next frame's pass.
// - On completion the target gets the exact end value, then OnComplete runs once.
// - Several tweens may drive one object side by side; each writes only what it animates
//   (an axis move rewrites one coordinate and leaves the others as they are).
// - A value tween (To, DOFade) with no SetTarget owner ends with the scene: its getter and
//   setter usually reach into scene objects. Tie it to a survivor to keep it across loads.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/HandlePool.h"
#include "engine/tween/Ease.h"

namespace wm {

enum class LoopType : uint8_t {
    Restart,  // each loop starts again from the start value
};

enum class RotateMode : uint8_t {
    Fast,           // the shortest way to the end rotation
    FastBeyond360,  // each Euler angle runs from start to end as written: 0 -> 360 is a full turn
};

struct TweenTag;
// Handle of a tween (HandlePool's rules: index 0 is null). A finished or killed tween's handle
// is stale: queries answer false and every call is a no-op. Setters return the handle so they
// chain. Queries ask the current tween system.
struct TweenHandle : Handle<TweenTag> {
    // Alive: waiting out its delay or running.
    bool IsValid() const;
    // Alive and past its delay.
    bool IsPlaying() const;

    TweenHandle SetEase(Ease ease) const;
    // `param` is the Back overshoot (default 1.70158) or the Flash sweep count (default 1).
    TweenHandle SetEase(Ease ease, float param) const;
    // Seconds of game time before the tween starts. Ignored once it has started.
    TweenHandle SetDelay(float seconds) const;
    // `loops` runs in all; -1 repeats for ever (OnComplete never runs then). 0 reads as 1.
    TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // Runs once on the main thread after the end value is set. Replaces an earlier one.
    TweenHandle OnComplete(std::function<void()> fn) const;
    // Ties the tween to `owner`: it ends silently when `owner` is destroyed, and
    // Tweens::Kill(owner) kills it. Transform tweens are tied to their transform already.
    TweenHandle SetTarget(const Object& owner) const;
    // Stops the tween. Without `complete` the target stays where it is and no callback runs;
    // with it the target jumps to the end value and OnComplete runs.
    void Kill(bool complete = false) const;
};

// The pool of tweens and the pass that advances them. Add it to the engine
// (engine.AddSystem(&tweens)); it advances in AfterRoutines by the scaled frame time.
// The newest system is current and serves the Tweens:: functions; it removes itself from
// the current engine when destroyed.
class TweenSystem : public EngineSystem {
  public:
    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The current system, or null when none exists.
    static TweenSystem* Current();

    void AfterRoutines(float dt) override { Advance(dt); }
    // Kills value tweens tied to nothing (see the rules above).
    void BeforeSceneUnload() override;
    // Advances every tween by `dt` seconds of game time (negative or NaN reads as 0).
    void Advance(float dt);

    // Tweens alive (waiting or running); one whose target died counts until the next pass.
    size_t activeCount() const { return live_; }
    // Kills every tween tied to `target`: a game object's own tweens and those of its
    // components, or one component's tweens. Returns how many were killed.
    int KillTarget(const Object& target, bool complete = false);
    void KillAll();

    // ---- used by TweenHandle and the Tweens:: functions ----
    enum class Kind : uint8_t {
        Move,
        MoveAxis,
        LocalMove,
        LocalMoveAxis,
        Jump,
        Scale,
        LocalRotate,
        LocalRotate360,
        LookAt,
        Float,
    };
    struct Desc {
        Kind kind = Kind::Move;
        uint8_t axis = 0;  // 0 x, 1 y, 2 z
        const Object* target = nullptr;
        float duration = 0;
        Vec3 end;
        Vec3 aux;  // jump: (power, jumps, -); look-at: up
        std::function<float()> get;
        std::function<void(float)> set;
    };
    TweenHandle Start(Desc desc);
    bool IsValid(TweenHandle h) const;
    bool IsPlaying(TweenHandle h) const;
    void SetEase(TweenHandle h, Ease ease, float param);
    void SetDelay(TweenHandle h, float seconds);
    void SetLoops(TweenHandle h, int loops);
    void SetOnComplete(TweenHandle h, std::function<void()> fn);
    void SetTarget(TweenHandle h, const Object& owner);
    void Kill(TweenHandle h, bool complete);

  private:
    enum class Phase : uint8_t { Live, Dead };  // dead: killed or done, freed after the pass
    struct Record {
        Phase phase = Phase::Live;
        Kind kind = Kind::Move;
        Ease ease = kDefaultEase;
        uint8_t axis = 0;
        bool started = false;  // start value read
        bool hasTarget = false;
        int32_t loops = 1;  // -1: for ever
        int32_t loopsDone = 0;
        ObjectId target;       // the animated transform: liveness and Kill(target)
        ObjectId targetOwner;  // its game object, for Kill(gameObject)
        ObjectId link;         // SetTarget: liveness and Kill(link)
        ObjectId linkOwner;
        float easeParam = -1.f;
        float duration = 0;
        double delayLeft = 0;
        double elapsed = 0;  // in the current loop
        Vec3 from, to, aux;
        Quat qFrom, qTo;
    };
    // Kept apart from the records so the pass walks compact memory.
    struct Calls {
        std::function<void()> onComplete;
        std::function<float()> get;
        std::function<void(float)> set;
    };

    Record* Find(TweenHandle h);
    const Record* Find(TweenHandle h) const;
    void Step(uint32_t index, double dt);
    void Capture(uint32_t index, Object* target);
    void Apply(uint32_t index, Object* target, float linear, float eased, bool end);
    void Complete(uint32_t index, Object* target);
    void MarkDead(Record& r);
    Object* LiveTarget(const Record& r, bool& alive) const;
    void Compact();

    HandlePool<Record, TweenTag> pool_;
    std::deque<Calls> calls_;  // by slot; a deque: a setter running while tweens start stays put
    std::vector<uint32_t> running_;  // slots in start order, walked by the pass
    size_t live_ = 0;
    size_t dead_ = 0;  // dead records not yet returned to the pool
    int busy_ = 0;     // inside a pass or a Kill(complete): user code is running
};

// Starting tweens on the current system. With no system they log an error and return a
// null handle. Durations are seconds of game time; positions are world space unless named
// Local; angles are degrees.
namespace Tweens {
TweenHandle DOMove(Transform& t, Vec3 end, float duration);
TweenHandle DOMoveX(Transform& t, float endX, float duration);
TweenHandle DOMoveY(Transform& t, float endY, float duration);
TweenHandle DOMoveZ(Transform& t, float endZ, float duration);
TweenHandle DOLocalMove(Transform& t, Vec3 end, float duration);
TweenHandle DOLocalMoveX(Transform& t, float endX, float duration);
TweenHandle DOLocalMoveY(Transform& t, float endY, float duration);
TweenHandle DOLocalMoveZ(Transform& t, float endZ, float duration);
// Travels to `end` (the ease shapes the ground travel) while making `numJumps` hops, each a
// parabola in time rising `jumpPower` above the straight line; lands exactly on `end`.
TweenHandle DOJump(Transform& t, Vec3 end, float jumpPower, int numJumps, float duration);
TweenHandle DOScale(Transform& t, Vec3 end, float duration);
TweenHandle DOScale(Transform& t, float end, float duration);
TweenHandle DOLocalRotate(Transform& t, Vec3 endEuler, float duration,
                          RotateMode mode = RotateMode::Fast);
// Turns to face `worldPoint` (read when the tween starts), free on all axes.
TweenHandle DOLookAt(Transform& t, Vec3 worldPoint, float duration, Vec3 up = Vec3::up());
// A float read through `get` (once, at the start) and written through `set` every pass.
// Untied: use SetTarget to end it with its owner.
TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end,
               float duration);
// An alpha tween tied to `owner` (e.g. an image): ends silently when `owner` is destroyed.
TweenHandle DOFade(const Object& owner, std::function<float()> getAlpha,
                   std::function<void(float)> setAlpha, float endAlpha, float duration);
// The same, tied to nothing (it ends with the scene; SetTarget ties it).
TweenHandle DOFade(std::function<float()> getAlpha, std::function<void(float)> setAlpha,
                   float endAlpha, float duration);

// Alpha of anything with a colour, as color() and SetColor(Color), or a public `color`.
template <class T>
requires std::is_base_of_v<Object, T> TweenHandle DOFade(T& target, float endAlpha,
                                                         float duration) {
    Ref<T> ref(target);
    auto get = [ref]() -> float {
        T* p = ref.Get();
        if (!p) return 0.f;
        if constexpr (requires(T & x) { x.color().a; })
            return p->color().a;
        else
            return p->color.a;
    };
    auto set = [ref](float a) {
        T* p = ref.Get();
        if (!p) return;
        if constexpr (requires(T & x) { x.SetColor(x.color().withAlpha(a)); })
            p->SetColor(p->color().withAlpha(a));
        else
            p->color.a = a;
    };
    return DOFade(target, std::move(get), std::move(set), endAlpha, duration);
}

// Kills every tween tied to `target` (see TweenSystem::KillTarget). Returns the count.
int Kill(const Object& target, bool complete = false);
}  // namespace Tweens

}  // namespace wm
