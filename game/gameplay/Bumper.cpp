/*
 * Raises the ball's speed away from the bumper to a minimum on contact, then swells the chosen
 * part and plays the sound. The contact direction is flattened to the ground, so height and
 * sideways speed are left alone.
 */
#include "game/gameplay/Bumper.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/tween/Tween.h"
#include "game/core/Progress.h"
#include "game/gameplay/BallRoll.h"
#include "game/gameplay/PlayerController.h"

namespace wm {

void Bumper::OnCollisionEnter(const Collision& c) {
    PlayerController* ball = PlayerController::I.Get();
    Rigidbody* rb = ball ? ball->_Rb.Get() : nullptr;
    if (!rb || c.rigidbody != rb || rb->isKinematic()) return;
    // Away from the bumper, on the ground: the contact's normal, turned towards the ball.
    Vec3 at = ball->transform().position();
    Vec3 towards{at.x - c.point.x, 0, at.z - c.point.z};
    Vec3 n{c.normal.x, 0, c.normal.z};
    // A nearly vertical normal has no usable ground direction, so the line from the contact point
    // to the ball stands in for it.
    if (!(n.magnitude() > 1e-3f)) n = towards;
    if (!(n.magnitude() > 1e-3f) || !std::isfinite(n.x) || !std::isfinite(n.z)) return;
    n = n.normalized();
    if (n.x * towards.x + n.z * towards.z < 0.f) n = n * -1.f;
    Vec3 v = rb->velocity();
    float away = v.x * n.x + v.z * n.z;
    Vec3 was = ball->StepVelocity();  // before this step's contact
    float came = std::max(0.f, -(was.x * n.x + was.z * n.z));
    // A level's numbers are taken within reason: no kick past a fast boost.
    float bounce = std::isfinite(_Bounce) ? std::clamp(_Bounce, 0.f, 1.5f) : 0.9f;
    float kick = std::isfinite(_Kick) ? std::clamp(_Kick, 0.f, kMaxSpeed) : 2.f;
    // By default, a ball that came in at 8 and was left with 3 by the physics gets max(3, 7.2, 2)
    // = 7.2, so 4.2 is added along the normal. One that came in at 1 gets the kick of 2.
    float out = std::min(std::max({away, came * bounce, kick}), kMaxSpeed);
    if (std::isfinite(out) && out > away) {
        Vec3 kicked{v.x + n.x * (out - away), v.y, v.z + n.z * (out - away)};
        rb->SetVelocity(kicked);
        rb->SetAngularVelocity(BallRoll::RollingSpin(kicked));
    }
    ++hits_;
    if (Transform* s = _Swell.Get()) {
        Tweens::DOScale(*s, kSwellScale, kSwellSeconds).OnComplete([s] {
            Tweens::DOScale(*s, 1.f, kSettleSeconds).SetEase(Ease::OutBack);
        });
    }
    if (progress::SoundOn())
        if (AudioSource* a = _AudioSource.Get()) a->Play();
}

}  // namespace wm
