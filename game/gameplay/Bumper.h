// A bumper: a solid, springy body that sends the ball back the way it came, onto the track.
// Physics alone gives back only part of the ball's speed (bounciness averages with the ball's
// none), so on each hit it sets the ball's speed away from it to at least `_Bounce` of the
// speed it came in with and at least `_Kick`. Its `_Swell` part swells for a moment.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class AudioSource;

class Bumper : public Behaviour {
  public:
    float _Kick = 2.f;              // m/s away from the bumper, at least
    float _Bounce = 0.9f;           // share of the speed it came in with, if that is more
    Ref<Transform> _Swell;          // the part that swells on a hit (none: nothing does)
    Ref<AudioSource> _AudioSource;  // played on each hit while sound is on

    void OnCollisionEnter(const Collision& c) override;

    int hits() const { return hits_; }

    static constexpr float kMaxSpeed = 30.f;  // m/s: the most it sends the ball away at
    static constexpr float kSwellScale = 1.25f;
    static constexpr float kSwellSeconds = 0.08f;
    static constexpr float kSettleSeconds = 0.2f;

  private:
    int hits_ = 0;
};

}  // namespace wm
