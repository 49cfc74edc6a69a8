/*
 * Carries a model definition over into the scene and sums up its colours. BuildPartObjects walks
 * the parts once, creating each object under one made earlier (the first under the caller's
 * parent) and taking its material from PartMaterial. Meshes are passed on as they are, not
 * rebuilt. ModelColors needs no scene and only reads the vertices.
 */
#include "game/models/PartObjects.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Scene.h"
#include "engine/graphics/SceneComponents.h"

namespace wm {

Material PartMaterial(const models::ModelPart& part) {
    Material m;
    m.castsShadow = part.castsShadow;
    switch (part.material) {
        case models::MaterialHint::Metallic:
            m.metallic = true;
            break;
        case models::MaterialHint::Emissive:
            // Glowing facets: a light of their own, twinkling.
            m.emission = Color{0.35f, 0.35f, 0.35f, 1.f};
            m.sparkle = true;
            break;
        case models::MaterialHint::Water:
            m.water = true;
            // Overrides the part's own flag copied above, so water throws no shadow whatever the
            // part says.
            m.castsShadow = false;
            break;
        case models::MaterialHint::Matte:
        case models::MaterialHint::Glossy:
            break;
    }
    return m;
}

PartObjects BuildPartObjects(Scene& scene, const models::ModelDef& model, Transform* parent) {
    PartObjects out;
    out.parts.reserve(model.parts.size());
    // made[i] is the transform of part i, so a parent index can be used on it directly.
    std::vector<Transform*> made;
    made.reserve(model.parts.size());
    for (const models::ModelPart& p : model.parts) {
        Transform* under = parent;
        // Parents always come first in a definition; anything else hangs from the root.
        if (p.parent >= 0 && static_cast<size_t>(p.parent) < made.size())
            under = made[static_cast<size_t>(p.parent)];
        else if (!made.empty())
            under = made.front();
        GameObject& go = scene.CreateGameObject(p.name, under);
        Transform& t = go.transform();
        t.SetLocalPosition(p.position);
        t.SetLocalRotation(p.rotation);
        t.SetLocalScale(p.scale);
        // Pivots get no renderer, so positions in out.renderers don't match part indices.
        if (p.mesh) {
            auto& r = go.AddComponent<MeshRenderer>();
            r.mesh = p.mesh;
            r.material = PartMaterial(p);
            out.renderers.push_back(&r);
        }
        made.push_back(&t);
        out.parts.emplace_back(&t);
    }
    out.root = made.empty() ? nullptr : &made.front()->gameObject();
    return out;
}

std::vector<Color> ModelColors(const models::ModelDef& model, size_t max) {
    auto q = [](float c) {
        return static_cast<uint32_t>(std::lround(std::clamp(c, 0.f, 1.f) * 255.f));
    };
    // Keys are 24-bit colours without alpha, so shades that round to the same 8-bit channels share
    // one count. Vertices are counted, not area: a small, finely divided part can outrank a large
    // flat one.
    std::map<uint32_t, size_t> counts;
    for (const auto& p : model.parts) {
        if (!p.mesh) continue;
        for (const Vertex& v : p.mesh->vertices)
            counts[(q(v.color.r) << 16) | (q(v.color.g) << 8) | q(v.color.b)]++;
    }
    std::vector<std::pair<size_t, uint32_t>> order;
    order.reserve(counts.size());
    for (auto& [rgb, n] : counts) order.emplace_back(n, rgb);
    // Equal counts may come out in any order, as std::sort isn't stable.
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<Color> out;
    for (auto& [n, rgb] : order) {
        if (out.size() >= max) break;
        out.push_back(Color::Hex(rgb));
    }
    return out;
}

}  // namespace wm
