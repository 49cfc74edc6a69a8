// Scrolls the texture of its object's material along v (a conveyor or jump pad look); it
// does nothing to the ball.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace wm {

class MeshRenderer;

class Jumper : public Behaviour {
  public:
    float _ScrollSpeed = 0.5f;  // texture offset units per second of game time
    // The renderer whose own material instance scrolls; taken at the first active frame.
    Ref<MeshRenderer> _Material;
    Vec2 Offset;  // x is left as it is; y is rewritten every frame

    void Start() override;
    void Update() override;
};

}  // namespace wm
