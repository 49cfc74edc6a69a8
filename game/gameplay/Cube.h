// A loose block: after the ball hits it (or it lands in water) it shrinks away from 1 s to
// 1.5 s and is gone at 2 s.
#pragma once

#include "engine/core/Behaviour.h"
#include "game/gameplay/IHit.h"

namespace wm {

class Cube : public Behaviour, public IHit {
  public:
    void Hit() override;
    void OnCollisionEnter(const Collision& c) override;  // "Water" makes it hit itself

    static constexpr float kShrinkDelay = 1.f;
    static constexpr float kShrinkDuration = 0.5f;
    static constexpr float kDestroyDelay = 2.f;
};

}  // namespace wm
