// The follow camera rig: keeps its object at an offset from a target's position, smoothed,
// and turns it towards a look-at target (left as the scene set it), or keeps one heading.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class FollowCamera : public Behaviour {
  public:
    Ref<Transform> Follow;        // whose position is followed; none = stand still
    Ref<Transform> LookAt;        // what the camera faces; none = keep the rotation
    Vec3 offset{0, 6.5f, -7.5f};  // metres from the followed position, world axes
    Vec3 lookOffset{0, 0, 4.f};   // aim this far from the look-at target (world axes)
    float smoothTime = 0.25f;     // seconds of game time to close most of the gap
    bool snapOnNewTarget = true;  // jump to the new target at once instead of sweeping
    // Face along lookOffset - offset at all times (the way from the goal to the look point):
    // a target drifting sideways moves the camera sideways and never turns it.
    bool keepHeading = false;

    void SetFollow(Transform* t);
    void LateUpdate() override;
    // Places the camera at its goal at once (after a target change or a scene load).
    void Snap();

  private:
    void Face(float dt);  // dt 0: at once
    Vec3 velocity_;
    bool snapNext_ = false;
};

}  // namespace wm
