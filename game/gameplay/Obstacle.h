// A lethal obstacle: touching it loses the level.
#pragma once

#include "engine/core/Behaviour.h"
#include "game/gameplay/IHit.h"

namespace wm {

class Obstacle : public Behaviour, public IHit {
  public:
    void Hit() override;
};

}  // namespace wm
