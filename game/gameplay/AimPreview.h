// The aim preview: while the power control is held, a row of dots on the track from the ball
// to where the shot would come to rest, from the ball's own rolling rule (BallRoll), over the
// level's ground: a gap too wide for the speed ends the dots at its edge in red. A ferry's
// deck is ground where it is now and its standing gates stop the dots; obstacles, animals and
// other movers are not foreseen.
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
    // The latest Refresh ends in the water.
    bool falls() const { return falls_; }

  private:
    struct Slab {
        float x0, x1, z0, z1;
    };
    void FindGround();
    static bool OnGround(const void* self, float x, float z);
    std::array<Vec3, 64> path_{};
    size_t shown_ = 0;
    Vec3 rest_;
    bool falls_ = false;
    std::vector<Slab> ground_;  // the level's walkable surface (top at y = 0), world xz
    Ref<GameObject> groundOf_;  // the level it was read from
};

}  // namespace wm
