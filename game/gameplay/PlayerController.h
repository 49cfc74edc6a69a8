// The ball: replaces the placeholder model with the selected skin, aims in slow motion,
// fires the shot, and runs the finish jump and the losing blink-and-burst.
#pragma once

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace wm {

class Ball;
class Rigidbody;

// What lost the level (for the game-over screen's words).
enum class LossCause { None, Water, Obstacle };

class PlayerController : public Behaviour {
  public:
    static inline Ref<PlayerController> I;

    // Impulse length of a full-length drag (kg m/s); may be set per scene.
    float _MaxForce = 10.f;
    Ref<::wm::Ball> _Ball;   // the skin instance's Ball, set by SetUp
    Ref<Rigidbody> _Rb;      // the body on this object, set by SetUp
    float _Force = 0.f;      // strength of the latest shot
    Vec3 _Direction;         // latest shot's direction, y = 0, not normalised
    bool FirstTime = false;  // set by the first press in this scene
    // Set by whoever calls GameOverFalling, before the call; the first loss keeps its cause.
    LossCause lossCause = LossCause::None;

    void Awake() override;
    void Start() override;  // runs SetUp on the first active frame
    // Rolling resistance, every physics step: the ball slows evenly and stops dead.
    void FixedUpdate() override;
    // The fastest the ball has rolled since it last rested (m/s): its rolling resistance.
    float RollPeak() const { return rollPeak_; }
    // Ground speed of a full shot from rest (m/s); no shot takes the ball past it.
    float FullShotSpeed() const;
    // The ball's velocity at the start of the current physics step: before a contact of the
    // step changed it.
    Vec3 StepVelocity() const { return stepVelocity_; }

    void SetUp();
    // Press on the power control: slow motion, hint off, circle on, hint timer cancelled.
    void MouseDown();
    // Release: `direction` is the control's output (screen axes, x right, y up, |d| <= 1).
    void SetDirectionAndShot(Vec2 direction);
    // The 8 s hint timer's call.
    void CheckVelocity();
    // The finish trigger was entered; `tranfrom` is the trigger object's transform.
    void FinishLine(Transform& tranfrom);
    // Water or a lethal obstacle: the level is lost (once).
    void GameOverFalling();
    // GameOverFalling with its cause remembered.
    void GameOverFalling(LossCause cause);
    void DestroyGameObject();
    // An animal was hit this step: the ball goes on as it was before the step, a little
    // slower, whatever the contact did to it (collecting is a reward, never a derailment).
    void CarryOn();

    // Share of the ball's speed an animal hit keeps.
    static constexpr float kAnimalHitKeep = 0.9f;

    // Seconds of game time of the finish jump and its height (metres).
    static constexpr float kJumpDuration = 1.f;
    static constexpr float kJumpPower = 5.f;
    static constexpr float kHintDelay = 8.f;
    static constexpr float kAimTimeScale = 0.3f;

  private:
    void Shoot();
    Routine Blinking(std::function<void()> CallBack);
    void ShowParticals();
    Vec3 stepVelocity_, stepSpin_;  // at the start of the current physics step
    float rollPeak_ = 0.f;
    bool aiming_ = false;  // between a press and its release
    struct Grip {
        float friction = 0.6f;
        FrictionCombine combine = FrictionCombine::Average;
    } grip_;  // the body's own, while a press lets it glide
};

}  // namespace wm
