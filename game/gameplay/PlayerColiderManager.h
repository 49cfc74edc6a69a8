// The ball's contact handler: decides by the other object's tag what a contact means
// ("Obstacle", "Animals", "Cube", "Water", "Finish") and calls the hit object's IHit.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class PlayerColiderManager : public Behaviour {
  public:
    void OnCollisionEnter(const Collision& c) override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace wm
