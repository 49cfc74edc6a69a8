// The tags the game tells objects apart by: the one table every comparison, every SetTag and
// the level format's list of allowed tags go through, so a misspelt tag fails to compile
// (CompareTag and SetTag take no bare string).
#pragma once

#include <array>

#include "engine/core/TagName.h"

namespace wm::tags {

inline constexpr TagName Player{"Player"};  // the ball (set by the scene only)
inline constexpr TagName Obstacle{"Obstacle"};
inline constexpr TagName Animals{"Animals"};
inline constexpr TagName Cube{"Cube"};
inline constexpr TagName Water{"Water"};
inline constexpr TagName Finish{"Finish"};
inline constexpr TagName Untagged{"Untagged"};  // the engine's default

// The tags a level file may give an object (the ball is the scene's, never a file's).
inline constexpr std::array kLevelTags = {Untagged, Obstacle, Animals, Cube, Water, Finish};

}  // namespace wm::tags
