// Level templates as data: assets/Levels/Level N.json, placed by resource path
// "Levels/Level {0}". Owns the file format (assets/Levels/README.md), its checks and the
// building of a level's objects. Every problem is an error naming the file and the place
// (JSON pointer and object path); a level with errors is not built at all.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace wm {

// Number of level files in the folder.
int CountLevelTemplates();
// The factory of template `name` ("Level 3"), or nothing when the file is missing or has
// errors (each logged as "FILE: PLACE: message").
std::optional<PrefabFactory> LoadLevelTemplate(const std::string& name);
// The same for any level file (the level checker measures files outside the assets).
std::optional<PrefabFactory> LevelTemplateFromFile(const std::filesystem::path& file);

// One problem in a level file. `place` is a JSON pointer ("/objects/2/behaviours/0/_Speed"),
// with the object path in brackets where one applies, or "line L, column C" for bad JSON.
struct LevelError {
    std::string file;
    std::string place;
    std::string message;
    std::string Text() const;  // "FILE: PLACE: message"
};

// A checked level, ready to build any number of times. Immutable; shared by its factory.
struct LevelDef;

// Reads and checks a level's JSON text; `file` names it in the errors. Null when there are
// errors (appended to `errors`).
std::shared_ptr<const LevelDef> ParseLevel(const std::string& text, const std::string& file,
                                           std::vector<LevelError>& errors);
// Reads and checks a level file (a missing or unreadable file is an error too).
std::shared_ptr<const LevelDef> ParseLevelFile(const std::filesystem::path& file,
                                               std::vector<LevelError>& errors);

// Builds the level under `parent` (or at the top level) of `scene`; call inside a
// construction scope so settings land before Awake. References that name an object lacking
// the needed component are errors: then nothing is left in the scene and the result is null.
GameObject* BuildLevel(const LevelDef& level, Scene& scene, Transform* parent,
                       std::vector<LevelError>& errors);

// Parses and builds one file on the current engine (or a scratch one when none runs) and
// returns every error found; `inspect` may look at the built level (inactive, lifecycle not
// started) and add its own before the level is destroyed again.
std::vector<LevelError> CheckLevelFile(
    const std::filesystem::path& file,
    const std::function<void(GameObject& root, std::vector<LevelError>& errors)>& inspect = {});

}  // namespace wm
