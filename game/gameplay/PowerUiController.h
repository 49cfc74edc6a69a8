// The power control: a joystick whose ring shows while pressed, whose arrow mirrors the knob
// (at most 120 units from the centre, turned along the shot), and which calls the ball on
// press and release.
#pragma once

#include "engine/ui/Joystick.h"

namespace wm {

class PowerUiController : public Joystick {
  public:
    Ref<GameObject> ArrowImage;  // the arrow; this control sets its local position and rotation

    // Farthest the arrow goes from the ring's centre, interface units.
    static constexpr float kArrowReach = 120.f;

    void Start() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

  protected:
    void HandleInput(float magnitude, Vec2 normalised, Vec2 radius, Camera* cam) override;
};

}  // namespace wm
