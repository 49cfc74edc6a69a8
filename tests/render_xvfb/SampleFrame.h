// A small level-like frame for the screenshot test: a track with a gap over water, blocks,
// obstacles, a diamond, the ball, and a home-screen style interface.
#pragma once

#include "engine/graphics/RenderTypes.h"

namespace wm::testing {

// Canvas rectangles the test checks.
inline constexpr Rect2D kLevelLabel{200, 150, 320, 96};
inline constexpr Rect2D kStartButton{180, 972, 360, 96};

RenderFrame MakeSampleFrame(float time);

}  // namespace wm::testing
