// A breakable obstacle: the ball smashes it (collider off, burst, shrink, sound) and plays on.
#pragma once

#include "engine/core/Behaviour.h"
#include "game/gameplay/IHit.h"

namespace wm {

class AudioSource;
class Collider;

class BaseObstacles : public Behaviour, public IHit {
  public:
    Ref<AudioSource> _AudioSouce;  // the break sound
    Ref<GameObject> _Partical;     // break effect, inactive until hit
    Ref<Collider> _Colider;        // disabled on hit

    void Hit() override;

    static constexpr float kShrinkDuration = 0.5f;
    static constexpr float kDestroyDelay = 2.f;
};

}  // namespace wm
