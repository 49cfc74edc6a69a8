// Spins its object about one local axis (the first set of x, y, z), in the negative sense.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class Rotation : public Behaviour {
  public:
    bool _X = false, _Y = false, _Z = false;
    float _Speed = 50.f;  // degrees per second of game time

    void Update() override;
};

}  // namespace wm
