// An animal spot of a level: shows a random open animal skin, walks it between two points
// when the level says so, and collects it when the ball hits it.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "game/gameplay/IHit.h"

namespace wm {

class Animal;

class AnimalsController : public Behaviour, public IHit {
  public:
    Ref<Animal> _Animator;  // the model below: a placeholder in the level, then the skin
    bool _Walk = false;     // whether this animal walks
    float _Speed = 3.f;     // seconds of one walk from point to point (a time, not a speed)
    Ref<Transform> _Point1, _Point2;  // the walk points (read once at set-up)

    TweenHandle _MoveTween;  // the running walk; null for a standing animal
    Vec3 _point1, _point2;   // world positions of the points, captured at set-up
    Vec3 _EndPoint;          // target of the current walk

    void Start() override;  // set-up on the first active frame
    void Hit() override;
    void Move();

    static constexpr float kTurnDuration = 0.2f;
    static constexpr float kShrinkDuration = 0.5f;
    static constexpr float kDestroyDelay = 2.f;

  private:
    void SetMovePositions();
    void TurnAround();
};

}  // namespace wm
