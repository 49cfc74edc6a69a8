/*
 * Counts the level files and turns one of them into a factory that can place its level repeatedly.
 * LoadLevelTemplate parses the JSON once; the factory shares that document and walks it again on
 * each call, making a root named after the template and passing each entry to BuildObject, which
 * recurses into children. Text that does not parse is logged at load time and gives no factory,
 * while a wrong value inside an object throws only when the factory runs, which logs it and
 * returns null.
 */
#include "game/content/LevelLoader.h"

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/content/Assets.h"

namespace wm {

namespace fs = std::filesystem;
using nlohmann::json;

// A folder that cannot be opened is logged and counts as 0 levels.
int CountLevelTemplates() {
    std::error_code ec;
    int n = 0;
    for (auto& e : fs::directory_iterator(AssetsDir() / "Levels", ec))
        if (e.is_regular_file() && e.path().extension() == ".json") ++n;
    if (ec)
        Debug::LogErrorf("levels folder {}: {}", (AssetsDir() / "Levels").string(), ec.message());
    return n;
}

namespace {
// A missing key gives def; a present one of the wrong form throws, and the factory below catches
// it.
Vec3 ReadVec3(const json& j, const char* key, Vec3 def) {
    if (!j.contains(key)) return def;
    const json& v = j.at(key);
    if (!v.is_array() || v.size() != 3)
        throw std::runtime_error(std::string(key) + " must be [x, y, z]");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

GameObject& BuildObject(Scene& scene, const json& j, Transform* parent) {
    auto& go = scene.CreateGameObject(j.value("name", std::string("Object")), parent);
    if (j.contains("tag")) go.SetTag(j.at("tag").get<std::string>());
    go.transform().SetLocalPosition(ReadVec3(j, "position", {}));
    go.transform().SetLocalEulerAngles(ReadVec3(j, "rotation", {}));
    go.transform().SetLocalScale(ReadVec3(j, "scale", Vec3::one()));
    if (j.contains("children"))
        for (auto& c : j.at("children")) BuildObject(scene, c, &go.transform());
    return go;
}
}  // namespace

std::optional<PrefabFactory> LoadLevelTemplate(const std::string& name) {
    fs::path file = AssetsDir() / "Levels" / (name + ".json");
    std::ifstream in(file);
    if (!in) return std::nullopt;
    auto doc = std::make_shared<json>();
    try {
        *doc = json::parse(in);
        // Valid JSON such as a bare list gets this far, so it is thrown into the same handler as a
        // syntax error.
        if (!doc->is_object()) throw std::runtime_error("the top level must be an object");
    } catch (const std::exception& e) {
        Debug::LogErrorf("level {}: {}", file.string(), e.what());
        return std::nullopt;
    }
    std::string label = file.string();
    return PrefabFactory([doc, name, label](Scene& scene, Transform* parent) -> GameObject* {
        try {
            auto& root = scene.CreateGameObject(name, parent);
            if (doc->contains("objects"))
                for (auto& o : doc->at("objects")) BuildObject(scene, o, &root.transform());
            return &root;
        } catch (const std::exception& e) {
            Debug::LogErrorf("level {}: {}", label, e.what());
            return nullptr;
        }
    });
}

}  // namespace wm
