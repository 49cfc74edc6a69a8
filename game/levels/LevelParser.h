// The level parser's insides, shared by its files: LevelParse.cpp (the entry points and the
// checks of a whole file), LevelParseValues.cpp (plain values and the palette),
// LevelParseParts.cpp (an object's material, collider, body, audio and burst; the primitive
// shapes) and LevelParseObjects.cpp (objects, their model parts, behaviours and settings).
// Private to the loader.
#pragma once

#include <array>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/levels/LevelDef.h"

namespace wm::models {
struct ModelDef;
}

namespace wm::leveldef {

using Json = nlohmann::ordered_json;

constexpr float kMaxCoordinate = 1e5f;
constexpr int kMaxDepth = 64;  // objects inside objects; deeper files are refused, not recursed
constexpr int kMaxJsonDepth = 512;  // arrays and objects inside each other, checked before parsing
constexpr int kMaxObjects = 1000;   // objects of one file (its models' parts not counted)
constexpr size_t kMaxMovingBodies = 64;  // rigid bodies that are not kinematic

template <class Map>
std::string KeysOf(const Map& m) {
    std::string out;
    for (auto& [k, v] : m) out += (out.empty() ? "" : ", ") + k;
    return out;
}
std::string Join(const std::vector<std::string>& v);
// A value as the file wrote it, cut short for an error message.
std::string Describe(const Json& j);
// An error quotes little of the file: every "quoted" run of the message at most 60
// characters, the whole at most 1000.
std::string ClipQuotes(const std::string& message);
// `key` escaped for a JSON pointer.
std::string PointerKey(std::string_view key);
// Meshes of the primitive shapes by shape and size, main thread only.
std::map<std::string, MeshPtr>& ShapeMeshes();

// Reads one file's JSON into the definitions of LevelDef.h, every value checked on the way;
// each problem is an error at its JSON pointer (and object path).
class Parser {
  public:
    Parser(std::string file, std::vector<LevelError>& errors)
        : file_(std::move(file)), errors_(errors) {}

    void Error(const std::string& pointer, const ObjectDef* at, const std::string& message);
    // Counts one more object of the file; false (with one error) past the limit.
    bool CountObject(const std::string& ptr);

    // ---- plain values (LevelParseValues.cpp) ----

    std::optional<float> Number(const Json& j, const std::string& ptr, const ObjectDef* at);
    std::optional<float> Positive(const Json& j, const std::string& ptr, const ObjectDef* at);
    std::optional<int> Integer(const Json& j, const std::string& ptr, const ObjectDef* at);
    std::optional<bool> Bool(const Json& j, const std::string& ptr, const ObjectDef* at);
    std::optional<std::string> String(const Json& j, const std::string& ptr, const ObjectDef* at);
    template <size_t N>
    std::optional<std::array<float, N>> Array(const Json& j, const std::string& ptr,
                                              const ObjectDef* at);
    std::optional<Vec3> V3(const Json& j, const std::string& ptr, const ObjectDef* at);
    std::optional<Vec3> PositiveV3(const Json& j, const std::string& ptr, const ObjectDef* at);
    std::optional<Vec2> V2(const Json& j, const std::string& ptr, const ObjectDef* at);
    std::optional<Color> ColorOf(const Json& j, const std::string& ptr, const ObjectDef* at);
    // Reports keys of `j` not in `known`.
    void UnknownKeys(const Json& j, const std::string& ptr, const ObjectDef* at,
                     std::initializer_list<std::string_view> known, std::string_view what);

    // ---- the parts of an object (LevelParseParts.cpp) ----

    // Material fields over `m` (a colour name alone sets only the colour).
    void MaterialOf(const Json& j, const std::string& ptr, const ObjectDef* at, Material& m);
    std::optional<ColliderSpec> ColliderOf(const Json& j, const std::string& ptr, ObjectDef& obj,
                                           const ColliderSpec* fit);
    std::optional<BodySpec> BodyOf(const Json& j, const std::string& ptr, ObjectDef& obj);
    std::optional<AudioSpec> AudioOf(const Json& j, const std::string& ptr, ObjectDef& obj);
    std::optional<BurstSettings> BurstOf(const Json& j, const std::string& ptr, ObjectDef& obj);
    // Mesh and collider of a primitive shape. Shapes are white; the material colours them.
    bool ShapeOf(const std::string& shape, Vec3 size, const std::string& ptr, ObjectDef& obj,
                 ColliderSpec& fit);

    // ---- objects (LevelParseObjects.cpp) ----

    void ObjectOf(const Json& j, const std::string& ptr, ObjectDef& obj,
                  const std::string& parentPath, int depth = 1);
    // False (with an error) for what cannot be an object here: not a JSON object, too deep, or
    // past the file's count of objects.
    bool Admit(const Json& j, const std::string& ptr, ObjectDef& obj, const std::string& parentPath,
               int depth);
    void NameOf(const Json& j, const std::string& ptr, ObjectDef& obj);
    // Tag, active, position, rotation and scale.
    void PlaceOf(const Json& j, const std::string& ptr, ObjectDef& obj);
    // What it looks like: a prop model by name or a primitive shape, coloured by the file's
    // material. Gives the collider that fits it ("auto"), or one sized by "size" alone.
    std::optional<ColliderSpec> LookOf(const Json& j, const std::string& ptr, ObjectDef& obj,
                                       std::vector<ObjectDef>& parts);
    // The setting's or the prop catalogue's model of this name, its parts added to `parts`.
    std::optional<ColliderSpec> ModelOf(const std::string& name, Vec3 size, const std::string& ptr,
                                        ObjectDef& obj, const Json* material,
                                        std::vector<ObjectDef>& parts);
    // The model's root part goes on the object itself; the others become children named after
    // their parts, in part order (so a parade ground's slots are its first children).
    void ModelParts(const models::ModelDef& model, ObjectDef& obj, const Json* material,
                    const std::string& materialPtr, std::vector<ObjectDef>& out);
    void BehavioursOf(const Json& j, const std::string& ptr, ObjectDef& obj);
    std::optional<SettingDef> SettingOf(const SettingSpec& s, const Json& v, const std::string& ptr,
                                        ObjectDef& obj);

    const LevelSetting* setting = &MeadowSetting();  // set before the objects are read

  private:
    std::string file_;
    std::vector<LevelError>& errors_;
    int objects_ = 0;
};

}  // namespace wm::leveldef
