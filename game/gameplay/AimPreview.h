// The aim preview: while the power control is held, a row of dots on the track from the ball
// to where the shot would come to rest, from the ball's own rolling rule (BallRoll). Movers
// and gaps are not foreseen: the dots show the straight roll on flat ground.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace wm {

class Image;
class PowerUiController;

class AimPreview : public Behaviour {
  public:
    Ref<PowerUiController> power;  // whose input is previewed
    std::vector<Ref<Image>> dots;  // interface dots, placed and shown by this behaviour
    float spacing = 0.9f;          // metres between dots

    void LateUpdate() override;
    // Places the dots for the control's current input (hides them when none is held).
    void Refresh();
    // Dots shown by the latest Refresh.
    size_t shown() const { return shown_; }
    // The predicted resting place of the latest Refresh (world metres).
    Vec3 restingPlace() const { return rest_; }

  private:
    std::array<Vec3, 64> path_{};
    size_t shown_ = 0;
    Vec3 rest_;
};

}  // namespace wm
