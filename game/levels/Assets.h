// Where the game's data lives (levels and anything a designer edits).
#pragma once

#include <filesystem>

namespace wm {

// The assets folder: set at boot; defaults to the source tree's assets/.
const std::filesystem::path& AssetsDir();
void SetAssetsDir(std::filesystem::path dir);
// Finds assets/ next to the program, in the working directory or in the source tree.
std::filesystem::path FindAssetsDir(const std::filesystem::path& programPath);

}  // namespace wm
