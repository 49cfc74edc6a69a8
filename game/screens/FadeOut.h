// The full-screen fade overlay: fades its picture out at the start of every scene, then
// hides itself for the rest of the scene.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class Image;

class FadeOut : public Behaviour {
  public:
    static constexpr float kSeconds = 1.f;  // game time

    // The overlay's picture, set in the scene; its alpha at scene start is where the fade
    // starts from.
    Ref<Image> _Image;

    // First active frame: tween the alpha to 0 (default ease), then hide this object.
    void Start() override;
};

}  // namespace wm
