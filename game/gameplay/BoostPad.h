// A boost pad: a trigger on the way that pushes the ball running over it along its arrows
// (the object's +z): it leaves at `_Speed` at least, past a full shot's speed if need be (the
// level's own piece, not a shot), and `_Lift` upwards, so that a ball sent over a gap lands on
// the far side rather than against its lip. Its sideways drift is kept, so it does not steer. A
// ball that came to rest on the pad is pushed as soon as a shot sends it on along the arrows.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class AudioSource;
class Rigidbody;

class BoostPad : public Behaviour {
  public:
    float _Speed = 14.f;            // m/s along the arrows, at least
    float _Lift = 0.f;              // m/s upwards with it: a hop that clears a gap's far lip
    Ref<AudioSource> _AudioSource;  // played on each push while sound is on

    void OnTriggerEnter(Collider& other) override;
    void FixedUpdate() override;

    // How many times it has pushed the ball (once a pass at most).
    int pushes() const { return pushes_; }

    // Below this speed along the arrows a ball on the pad is taken for resting, not pushed.
    static constexpr float kMinSpeed = 0.3f;
    static constexpr float kMaxSpeed = 40.f;  // m/s: a level's `_Speed` is held to it
    static constexpr float kMaxLift = 5.f;    // m/s: and its `_Lift`

  private:
    void Push(Rigidbody& rb);
    int pushes_ = 0;
    bool pushed_ = false;  // in this pass over the pad
};

}  // namespace wm
