// What the game needs of every level beyond a well-formed file: the rules the level checker
// (tools/level_check) and the level tests hold the shipped levels to.
#pragma once

#include <filesystem>
#include <vector>

#include "game/levels/LevelLoader.h"

namespace wm {

// Metres a full shot rolls on flat track (assets/Levels/README.md), and the room the checker
// wants round the start and the places a player shoots from.
inline constexpr float kFullShotRoll = 16.f;
inline constexpr float kStartClearance = 1.5f;  // ground all round the start
inline constexpr float kLethalClearance = 2.f;  // from a lethal obstacle's reach

// The level files of `dir` ("Level N.json"), in level order. Other files, and numbers that
// leave a gap in 1..N, are errors: the game counts the folder and loads by number.
std::vector<std::filesystem::path> LevelFilesIn(const std::filesystem::path& dir,
                                                std::vector<LevelError>& errors);

// The loader's checks (CheckLevelFile) plus the game's rules on the built level: a level
// manager whose parade ground has five slots, a finish trigger on a pad, ground under the
// ball's start (0, 0.5, 0) with track all round it, a rail or track behind it (a shot
// backwards stays on the track) and nothing lethal near, no lethal mover
// near where a full shot from the start rests, animal spots with a model and, when walking,
// two points.
std::vector<LevelError> CheckLevel(const std::filesystem::path& file);

// The game's rules on a built level root (used by CheckLevel).
void CheckLevelRules(GameObject& root, const std::string& file, std::vector<LevelError>& errors);

}  // namespace wm
