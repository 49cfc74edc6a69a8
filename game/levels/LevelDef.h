// The checked level: what the parser (LevelParse.cpp) makes of a file, the references
// resolved (LevelReferences.cpp), ready for the builder (LevelBuild.cpp). Private to the loader.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/ParticleBurst.h"
#include "engine/graphics/RenderTypes.h"
#include "game/core/Tags.h"
#include "game/levels/BehaviourRegistry.h"
#include "game/levels/LevelLoader.h"
#include "game/models/LevelSettings.h"

namespace wm {

namespace leveldef {

struct ColliderSpec {
    enum class Kind { Box, Sphere, Capsule, Cylinder, Convex } kind = Kind::Box;
    Vec3 size{1, 1, 1};
    Vec3 center;
    float radius = 0.5f;
    float height = 1.f;
    std::vector<Vec3> points;
    bool trigger = false;
    float friction = 0.6f;
    float bounciness = 0.f;
};

struct BodySpec {
    float mass = 1.f;
    float drag = 0.f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    float friction = 0.6f;
    float bounciness = 0.f;
    bool continuous = false;
    bool kinematic = false;
};

struct AudioSpec {
    std::function<AudioClipPtr()> clip;
    float volume = 1.f;
    bool loop = false;
};

struct ObjectDef;

struct SettingDef {
    const SettingSpec* desc = nullptr;
    SettingValue value;
    std::string refPath;                // Reference: the path as written
    const ObjectDef* target = nullptr;  // Reference: resolved after parsing
    std::string pointer;
};

struct BehaviourDef {
    const BehaviourSpec* desc = nullptr;
    std::string pointer;
    std::vector<SettingDef> settings;
};

struct ObjectDef {
    std::string name = "Object";
    std::string tag{tags::Untagged.name};
    bool active = true;
    Vec3 position, scale{1, 1, 1};
    Quat rotation;
    MeshPtr mesh;
    Material material;
    std::optional<ColliderSpec> collider;
    std::optional<BodySpec> body;
    std::optional<AudioSpec> audio;
    std::optional<BurstSettings> burst;
    std::vector<BehaviourDef> behaviours;
    std::vector<ObjectDef> children;  // model parts first, then the file's children
    std::string pointer;              // JSON pointer of this object in the file
    std::string path;                 // "Animals/Spot1" from the level root ("" for the root)
    const ObjectDef* parent = nullptr;
};

// The first animal ahead of the ball and where else it may stand (LevelOpening.cpp).
struct Opening {
    const ObjectDef* spot = nullptr;  // none: the level opens as it is written
    std::vector<Vec3> places;         // local positions, the spot's own first
    bool walkAcross = false;          // it may also walk between the first two
};

}  // namespace leveldef

struct LevelDef {
    std::string file;
    leveldef::ObjectDef root;
    const LevelSetting* setting = &MeadowSetting();  // the colours of its way, water and sky
    leveldef::Opening opening;
};

// Forgets the shape meshes and models built for levels that nothing holds any more (no level
// definition, no object in a scene), so those caches stay the size of the levels in use.
// Returns how many entries it dropped. Main thread only.
size_t DropUnusedLevelMeshes();

namespace leveldef {

// Reports one problem at a JSON pointer (and the object it belongs to, if any).
using ReportError =
    std::function<void(const std::string& pointer, const ObjectDef* at, std::string message)>;

// Sets every object's parent, then resolves every reference setting of the tree below `root`
// to the object it names; one that names none (or two) is reported.
void ResolveReferences(ObjectDef& root, const ReportError& report);

// Finds the level's opening animal in a resolved tree.
Opening FindOpening(const ObjectDef& root);

}  // namespace leveldef

}  // namespace wm
