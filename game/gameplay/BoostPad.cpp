/*
 * Sends the ball off along the pad's forward direction. Both the trigger entry and the box test of
 * each physics step lead to Push, which marks the pass in pushed_; FixedUpdate clears the mark
 * when the ball's centre is outside the box. The repeated test also catches a ball that rested on
 * the pad and is shot on later.
 */
#include "game/gameplay/BoostPad.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/core/Progress.h"
#include "game/gameplay/BallRoll.h"
#include "game/gameplay/PlayerController.h"

namespace wm {

namespace {
Rigidbody* BallBody() {
    PlayerController* ball = PlayerController::I.Get();
    Rigidbody* rb = ball ? ball->_Rb.Get() : nullptr;
    return rb && !rb->isKinematic() ? rb : nullptr;
}
}  // namespace

void BoostPad::OnTriggerEnter(Collider& other) {
    if (Rigidbody* rb = BallBody(); rb && other.attachedRigidbody() == rb) Push(*rb);
}

void BoostPad::FixedUpdate() {
    Rigidbody* rb = BallBody();
    const auto* box = GetComponent<BoxCollider>();
    if (!rb || !box || !box->enabled()) return;
    Vec3 l = transform().InverseTransformPoint(rb->transform().position()) - box->center;
    Vec3 h = box->size * 0.5f;
    if (std::fabs(l.x) <= h.x && std::fabs(l.y) <= h.y && std::fabs(l.z) <= h.z)
        Push(*rb);
    else
        pushed_ = false;  // off the pad: the next pass pushes again
}

void BoostPad::Push(Rigidbody& rb) {
    Vec3 f = transform().forward();
    f.y = 0;
    if (!(f.magnitude() > 1e-4f) || !std::isfinite(_Speed)) return;
    f = f.normalized();
    float speed = std::clamp(_Speed, 0.f, kMaxSpeed);
    Vec3 v = rb.velocity();
    float along = v.x * f.x + v.z * f.z;
    // Pushed on this pass already, as fast as the pad makes it, or resting (or rolling back)
    // on it: nothing to do.
    if (pushed_ || along >= speed - 1e-3f || along < kMinSpeed) return;
    pushed_ = true;
    // Only the part along the arrows is replaced: facing +z at speed 14, a velocity of (1, 0, 6)
    // becomes (1, lift, 14). A ball already rising faster than the lift keeps its rise.
    Vec3 side{v.x - f.x * along, 0, v.z - f.z * along};
    float lift = std::isfinite(_Lift) ? std::clamp(_Lift, 0.f, kMaxLift) : 0.f;
    Vec3 pushed{f.x * speed + side.x, std::max(v.y, lift), f.z * speed + side.z};
    rb.SetVelocity(pushed);
    rb.SetAngularVelocity(BallRoll::RollingSpin(pushed));
    ++pushes_;
    if (progress::SoundOn())
        if (AudioSource* s = _AudioSource.Get()) s->Play();
}

}  // namespace wm
