// A burst of paper pieces on the interface: each time its object is shown the pieces fly
// out from the middle of its rect, tumble, fall and fade. The pieces are child images set
// in the scene.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"

namespace wm {

class Image;

class Confetti : public Behaviour {
  public:
    std::vector<Ref<Image>> pieces;  // set in the scene
    float seconds = 2.2f;            // game time until the pieces have faded
    float speed = 900.f;             // interface units per second at the start
    float gravity = 1400.f;          // interface units per second squared

    void OnEnable() override;
    void Update() override;

  private:
    struct State {
        Vec2 velocity;
        float spin = 0;
    };
    std::vector<State> state_;
    float age_ = 0;
};

}  // namespace wm
