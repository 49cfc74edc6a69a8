// What the game needs of every level beyond a well-formed file: the rules the level checker
// (tools/level_check) and the level tests hold the shipped levels to.
#pragma once

#include <filesystem>
#include <vector>

#include "game/content/LevelLoader.h"

namespace wm {

// The level files of `dir` ("Level N.json"), in level order. Other files, and numbers that
// leave a gap in 1..N, are errors: the game counts the folder and loads by number.
std::vector<std::filesystem::path> LevelFilesIn(const std::filesystem::path& dir,
                                                std::vector<LevelError>& errors);

// The loader's checks (CheckLevelFile) plus the game's rules on the built level: a level
// manager whose parade ground has five slots, a finish trigger on a pad, ground under the
// ball's start (0, 0.5, 0), animal spots with a model and, when walking, two points.
std::vector<LevelError> CheckLevel(const std::filesystem::path& file);

// The game's rules on a built level root (used by CheckLevel).
void CheckLevelRules(GameObject& root, const std::string& file, std::vector<LevelError>& errors);

}  // namespace wm
