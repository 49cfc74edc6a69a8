/*
 * Keeps a factory for each template object, keyed by its id, and builds copies by calling it.
 * LoadResource finds a registered folder, builds the resource once under the inactive holder, then
 * registers the result through MakeTemplate, so that Instantiate accepts it like any other
 * template. Both builds run the factory inside a ConstructionScope and report a root that stays
 * null as null.
 */
#include "engine/core/Templates.h"

#include "engine/core/Engine.h"
#include "engine/core/Guard.h"

namespace wm {

Transform& Templates::templateRoot(Scene& scene) {
    if (!templateRoot_) {
        GameObject& holder = scene.CreateGameObject("__Templates");
        holder.SetActive(false);
        templateRoot_ = &holder;
    }
    return templateRoot_->transform();
}

void Templates::MakeTemplate(GameObject& go, PrefabFactory factory) {
    // Registering the same object again replaces its factory.
    factories_[go.id().Key()] = std::move(factory);
}

GameObject* Templates::Instantiate(GameObject* original, Transform* parent, Scene& scene) {
    if (!original) {
        Debug::LogError("Instantiate: the template is missing");
        return nullptr;
    }
    auto it = factories_.find(original->id().Key());
    if (it == factories_.end()) {
        Debug::LogErrorf("Instantiate: '{}' is not a template", original->name());
        return nullptr;
    }
    PrefabFactory factory = it->second;  // the factory may register more templates
    GameObject* root = nullptr;
    {
        ConstructionScope scope;
        Guarded("Instantiate", original, [&] { root = factory(scene, parent); });
    }
    return root;
}

void Templates::RegisterResourceFolder(
    std::string folder, std::function<int()> count,
    std::function<std::optional<PrefabFactory>(const std::string&)> load) {
    folders_[std::move(folder)] = {std::move(count), std::move(load)};
}

GameObject* Templates::LoadResource(const std::string& path, Scene& scene) {
    // A cached id whose object has been destroyed finds nothing, and the resource is built afresh.
    if (auto c = resourceCache_.find(path); c != resourceCache_.end())
        if (auto* go = static_cast<GameObject*>(ObjectTable::Find(c->second))) return go;
    // The last slash divides the path: "A/B/C" is name "C" in folder "A/B".
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto f = folders_.find(folder);
    if (f == folders_.end()) {
        Debug::LogErrorf("Resources.Load: no resource folder '{}' (for '{}')", folder, path);
        return nullptr;
    }
    std::optional<PrefabFactory> factory;
    Guarded("Resources.Load", nullptr, [&] { factory = f->second.load(name); });
    if (!factory) {
        Debug::LogErrorf("Resources.Load: nothing at '{}'", path);
        return nullptr;
    }
    GameObject* root = nullptr;
    {
        ConstructionScope scope;
        Transform& holder = templateRoot(scene);
        Guarded("Resources.Load", nullptr, [&] { root = (*factory)(scene, &holder); });
    }
    if (!root) {
        Debug::LogErrorf("Resources.Load: '{}' could not be built", path);
        return nullptr;
    }
    MakeTemplate(*root, *factory);
    // Only a success is cached, so a path that failed is tried in full on the next call.
    resourceCache_[path] = root->id();
    return root;
}

int Templates::CountResourceFolder(const std::string& folder) {
    auto f = folders_.find(folder);
    if (f == folders_.end()) {
        Debug::LogErrorf("Resources: no resource folder '{}'", folder);
        // A caller sees 0 both for an unknown folder and for an empty one; only the log tells them
        // apart.
        return 0;
    }
    int n = 0;
    Guarded("Resources.Count", nullptr, [&] { n = f->second.count(); });
    return n;
}

void Templates::ForgetScene() {
    resourceCache_.clear();
    // The key holds the id's two 32-bit halves: 0x0000000500000002 splits into 5 and 2. Factories
    // whose object is still in the table are kept, so objects must be destroyed before this call
    // for their factories to go.
    std::erase_if(factories_, [](const auto& kv) {
        ObjectId id{static_cast<uint32_t>(kv.first >> 32), static_cast<uint32_t>(kv.first)};
        return ObjectTable::Find(id) == nullptr;
    });
    templateRoot_ = nullptr;
}

}  // namespace wm
