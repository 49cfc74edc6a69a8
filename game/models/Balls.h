// Ball skin models: the regular range (solid colours, stripes, dots, two-tone halves) and the
// premium range (metallic, glowing and patterned). Every ball has radius 0.5 m, centred on
// its root part "Ball"; some add child parts ("Glow" for emissive facets, "Ring" for the planet).
#pragma once

#include "game/models/Model.h"

namespace wm::models {

int RegularBallCount();  // 12
int PremiumBallCount();  // 12

// Models are built once and cached; the returned copies share their meshes. An index out of
// range is logged and gives ball 0.
ModelDef RegularBall(int index);
ModelDef PremiumBall(int index);

// Display names for the shop, e.g. "Tangerine", "Eight Ball". Out of range gives ball 0's name.
const char* RegularBallName(int index);
const char* PremiumBallName(int index);

inline constexpr float kBallRadius = 0.5f;

}  // namespace wm::models
