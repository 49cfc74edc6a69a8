// Model definitions: a named tree of parts (pivot plus optional mesh) that the scene turns into
// game objects, and the procedural walk/breathe animation of animal models. Plain data, GL-free.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/graphics/Mesh.h"

namespace wm::models {

// How the renderer should shade a part; the vertex colours carry the actual colours.
enum class MaterialHint { Matte, Glossy, Metallic, Emissive, Water };
const char* MaterialHintName(MaterialHint hint);

// One node of a model. Transforms are local to the parent (metres, left-handed, +z forward).
struct ModelPart {
    std::string name;
    int parent = -1;  // index of an earlier part; -1 for the root
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::one();
    MeshPtr mesh;  // shared and immutable; null for a pure pivot
    MaterialHint material = MaterialHint::Matte;
    bool castsShadow = true;
};

// A model: parts[0] is the root, parents always come before their children. Copies share
// their meshes.
struct ModelDef {
    std::string name;
    std::vector<ModelPart> parts;

    // Appends a part and returns its index. A parent that is not an earlier part is logged
    // and replaced by the root (or -1 for the first part).
    int AddPart(ModelPart part);
    // Index of the first part with this name, -1 when there is none.
    int Find(std::string_view partName) const;
    // True when no mesh of it is shared with anything but this model: a cache holding the only
    // copy may drop it.
    bool MeshesUnshared() const {
        for (const ModelPart& p : parts)
            if (p.mesh && p.mesh.use_count() > 1) return false;
        return true;
    }
    size_t TriangleCount() const;
};

// Local transform of one part at one moment.
struct PartPose {
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::one();
};

// Rest pose of every part, in part order.
std::vector<PartPose> RestPose(const ModelDef& model);
// Model-space matrix (root space) of every part, from `pose` when given (same size as
// parts) or else from the rest transforms.
std::vector<Mat4> PartMatrices(const ModelDef& model, const std::vector<PartPose>* pose = nullptr);

struct Bounds {
    Vec3 min, max;
    bool valid = false;  // false when the model has no vertices
    Vec3 size() const { return max - min; }
    Vec3 center() const { return (min + max) * 0.5f; }
};
// Axis-aligned bounds of all meshes in root space (rest pose unless `pose` is given).
Bounds ModelBounds(const ModelDef& model, const std::vector<PartPose>* pose = nullptr);

// A part that swings while walking: angle = degrees * sin(2 pi (cycle + phase)).
struct Swing {
    int part = -1;
    float phase = 0;  // in cycles: 0 and 0.5 are in opposition
    Vec3 axis = Vec3::right();
    float degrees = 25;
};

// How an animal model moves. Part indices refer to its ModelDef; bad indices are ignored.
struct AnimalAnimation {
    std::vector<Swing> legs;    // legs and flippers, pivots at the hips
    std::vector<Swing> extras;  // tail wag, wing flaps, head nods (while walking)
    int bobPart = -1;           // rises by bobHeight at each step while walking
    int breathePart = -1;       // swells gently while standing
    float cycleSeconds = 1.f;   // one stride: two steps
    float bobHeight = 0.05f;    // metres
    float waddleDegrees = 0;    // side-to-side roll of bobPart (penguins, ducks)
    float breatheSeconds = 3.f;
    float breatheAmount = 0.03f;  // relative scale change
};

// Local transform of every part of `model` at time `t` (seconds since the animation began).
// Walking swings legs and extras and bobs the body; standing only breathes. `out` is resized
// to the part count; parts not animated keep their rest transform. A non-finite t counts as 0.
void PoseAnimal(const ModelDef& model, const AnimalAnimation& anim, bool walking, float t,
                std::vector<PartPose>& out);

}  // namespace wm::models
