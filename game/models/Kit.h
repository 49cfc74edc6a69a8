// Building blocks shared by the model catalogues: a builder that grows a part tree with one
// mesh builder per part, and small colour helpers. Internal to game/models.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/Primitives.h"
#include "game/models/Model.h"

namespace wm::models::kit {

using Primitives::MeshBuilder;

// Grows a ModelDef; each part collects primitives in its own MeshBuilder until Build().
class ModelBuilder {
  public:
    explicit ModelBuilder(std::string name) { def_.name = std::move(name); }

    // New part under `parent` (-1 only for the first part); returns its index.
    int Part(std::string name, int parent, Vec3 position, Quat rotation = Quat::identity(),
             MaterialHint material = MaterialHint::Matte, bool castsShadow = true) {
        ModelPart p;
        p.name = std::move(name);
        p.parent = parent;
        p.position = position;
        p.rotation = rotation;
        p.material = material;
        p.castsShadow = castsShadow;
        int i = def_.AddPart(std::move(p));
        meshes_.resize(def_.parts.size());
        return i;
    }
    MeshBuilder& Mesh(int part) { return meshes_.at(static_cast<size_t>(part)); }
    ModelPart& Info(int part) { return def_.parts.at(static_cast<size_t>(part)); }

    // Parts without any primitive stay pivots (null mesh).
    ModelDef Build() {
        for (size_t i = 0; i < def_.parts.size(); ++i)
            if (!meshes_[i].empty())
                def_.parts[i].mesh = meshes_[i].BuildShared(def_.name + "/" + def_.parts[i].name);
        return def_;
    }

  private:
    ModelDef def_;
    std::vector<MeshBuilder> meshes_;
};

inline Color Mix(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
inline Color Shade(Color c, float f) {
    return {std::clamp(c.r * f, 0.f, 1.f), std::clamp(c.g * f, 0.f, 1.f),
            std::clamp(c.b * f, 0.f, 1.f), c.a};
}

// Rotation that turns +y onto `dir` (for cylinders, cones and legs that point somewhere).
// Turns by `d` degrees about one axis: Rx + pitches forward/down, Ry + turns to the right (+x),
// Rz + tips up towards -x.
inline Quat Rx(float d) { return Quat::AngleAxis(d, {1, 0, 0}); }
inline Quat Ry(float d) { return Quat::AngleAxis(d, {0, 1, 0}); }
inline Quat Rz(float d) { return Quat::AngleAxis(d, {0, 0, 1}); }

inline Quat AlongY(Vec3 dir) {
    Vec3 d = dir.normalized();
    Vec3 up{0, 1, 0};
    float c = Dot(up, d);
    if (c > 0.99999f) return Quat::identity();
    if (c < -0.99999f) return Quat::AngleAxis(180, {1, 0, 0});
    // AngleAxis(a, n) turns v towards Cross(n, v), so this axis carries +y onto dir.
    Vec3 axis = Cross(up, d).normalized();
    return Quat::AngleAxis(std::acos(std::clamp(c, -1.f, 1.f)) * kRad2Deg, axis);
}

// A box of six gridded planes, each face a checker of `cell`-sized squares in a and b
// (the finish's arch), added to `out` at `centre`.
void CheckerBox(MeshBuilder& out, Vec3 centre, Vec3 size, float cell, Color a, Color b);

// Small deterministic hash in 0..1, for speckles and tile shades.
inline float Hash01(float x, float y, float z) {
    float h = std::sin(x * 127.1f + y * 311.7f + z * 74.7f) * 43758.5453f;
    return h - std::floor(h);
}

}  // namespace wm::models::kit
