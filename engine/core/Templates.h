// Templates (prefabs) and resource folders: a template is an inactive object with the factory
// that builds copies of it; "Folder/Name" resources are templates made on first load.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/GameObject.h"

namespace wm {

class Scene;

// Builds a fresh copy of a template under `parent` (or at the top level) and returns its
// root. Runs inside a construction scope: lifecycle starts when the copy is complete.
using PrefabFactory = std::function<GameObject*(Scene& scene, Transform* parent)>;

class Templates {
  public:
    // Marks `go` (an inactive template root) as a template built by `factory`.
    void MakeTemplate(GameObject& go, PrefabFactory factory);
    // Builds a copy of a template in `scene`. Null and an error when `original` is not one.
    GameObject* Instantiate(GameObject* original, Transform* parent, Scene& scene);
    // Inactive top-level holder of `scene`'s templates (made on first use).
    Transform& templateRoot(Scene& scene);
    void RegisterResourceFolder(
        std::string folder, std::function<int()> count,
        std::function<std::optional<PrefabFactory>(const std::string&)> load);
    // Loads "Folder/Name" into `scene` (cached per scene). Null and an error when missing.
    GameObject* LoadResource(const std::string& path, Scene& scene);
    int CountResourceFolder(const std::string& folder);
    // A scene is unloaded: the cache and its holder go, factories of freed objects too.
    void ForgetScene();

  private:
    struct Folder {
        std::function<int()> count;
        std::function<std::optional<PrefabFactory>(const std::string&)> load;
    };
    std::map<std::string, Folder> folders_;
    std::unordered_map<std::string, ObjectId> resourceCache_;
    std::unordered_map<uint64_t, PrefabFactory> factories_;  // by template object id
    Ref<GameObject> templateRoot_;
};

}  // namespace wm
