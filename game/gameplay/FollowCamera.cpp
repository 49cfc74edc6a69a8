/*
 * Moves the camera object by a damped spring, then turns it. SetFollow can arm a snap, which the
 * next LateUpdate spends on one unsmoothed placement; otherwise velocity_ carries the spring's
 * motion from frame to frame.
 */
#include "game/gameplay/FollowCamera.h"

#include <cmath>

#include "engine/core/Engine.h"

namespace wm {

void FollowCamera::SetFollow(Transform* t) {
    Follow = t;
    snapNext_ = snapOnNewTarget;
}

void FollowCamera::Snap() {
    if (Follow) transform().SetPosition(Follow->position() + offset);
    Face(0.f);
    // Without this the spring would start from the new place with the speed of the old chase.
    velocity_ = {};
}

void FollowCamera::Face(float dt) {
    Vec3 heading = lookOffset - offset;
    if (keepHeading && heading.sqrMagnitude() > 1e-8f) {
        // A new heading (a new framing) is turned to as smoothly as the position follows.
        Quat goal = Quat::LookRotation(heading);
        // The exponential makes the turn independent of frame rate: dt 1/60 and smoothTime 0.25
        // give 1 - exp(-0.2), about 0.18 of the remaining turn.
        float t = dt > 0 ? 1.f - std::exp(-dt * 3.f / std::max(0.0001f, smoothTime)) : 1.f;
        transform().SetRotation(Quat::Slerp(transform().rotation(), goal, t));
    } else if (LookAt)
        transform().LookAt(LookAt->position() + lookOffset);
}

void FollowCamera::LateUpdate() {
    if (snapNext_) {
        snapNext_ = false;
        Snap();
        return;
    }
    float dt = Time::deltaTime();
    if (Follow && dt > 0) {
        // Critically damped spring towards the goal: smooth, never overshoots or jerks.
        Vec3 goal = Follow->position() + offset;
        Vec3 cur = transform().position();
        float st = std::max(0.0001f, smoothTime);
        float omega = 2.f / st;
        float x = omega * dt;
        // Approximates e^-x: x = 0.133 gives about 0.875.
        float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
        Vec3 change = cur - goal;
        Vec3 temp = (velocity_ + change * omega) * dt;
        velocity_ = (velocity_ - temp * omega) * exp;
        transform().SetPosition(goal + (change + temp) * exp);
    }
    Face(dt);
}

}  // namespace wm
