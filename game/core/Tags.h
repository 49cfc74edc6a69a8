// The tags the game tells objects apart by: the one table every comparison, every SetTag and
// the level format's list of allowed tags go through, so a misspelt tag fails to compile.
#pragma once

#include <array>
#include <string_view>

namespace wm::tags {

inline constexpr std::string_view Player = "Player";  // the ball (set by the scene only)
inline constexpr std::string_view Obstacle = "Obstacle";
inline constexpr std::string_view Animals = "Animals";
inline constexpr std::string_view Cube = "Cube";
inline constexpr std::string_view Water = "Water";
inline constexpr std::string_view Finish = "Finish";
inline constexpr std::string_view Untagged = "Untagged";  // the engine's default

// The tags a level file may give an object (the ball is the scene's, never a file's).
inline constexpr std::array kLevelTags = {Untagged, Obstacle, Animals, Cube, Water, Finish};

}  // namespace wm::tags
