// Level templates as data: assets/Levels/Level N.json, loaded by resource path
// "Levels/Level {0}". A broken file is an error naming the file and the place.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Engine.h"

namespace wm {

// Number of level files in the folder.
int CountLevelTemplates();
// The factory of a level template, or nothing (with an error) when the file is missing or
// broken.
std::optional<PrefabFactory> LoadLevelTemplate(const std::string& name);

}  // namespace wm
