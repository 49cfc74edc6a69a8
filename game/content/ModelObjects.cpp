/*
 * Turns a model's part list into a tree of scene objects in one forward pass, hanging each later
 * part under an object made earlier in the pass and dressing those with a mesh in a material
 * chosen from their hint.
 */
#include "game/content/ModelObjects.h"

#include "engine/core/Scene.h"
#include "engine/graphics/SceneComponents.h"

namespace wm {

Material MaterialForHint(models::MaterialHint hint, bool castsShadow) {
    Material m;
    m.castsShadow = castsShadow;
    switch (hint) {
        case models::MaterialHint::Metallic:
            m.metallic = true;
            break;
        case models::MaterialHint::Emissive:
            // Gems and glowing skins: lit by themselves, twinkling facets.
            m.emission = Color{0.28f, 0.28f, 0.28f, 1.f};
            m.sparkle = true;
            break;
        case models::MaterialHint::Water:
            m.water = true;
            // Water drops its shadow even when the caller asked for one.
            m.castsShadow = false;
            break;
        case models::MaterialHint::Glossy:
        case models::MaterialHint::Matte:
            break;
    }
    return m;
}

GameObject& SpawnModel(Scene& scene, const models::ModelDef& model, Transform* parent) {
    std::vector<GameObject*> made;
    made.reserve(model.parts.size());
    for (size_t i = 0; i < model.parts.size(); ++i) {
        const models::ModelPart& p = model.parts[i];
        Transform* under = parent;
        // The parent's index must be smaller than i, because made holds just the parts before this
        // one. A negative index is raised to 0, which hangs the part from the root.
        if (i > 0) under = &made[static_cast<size_t>(std::max(p.parent, 0))]->transform();
        GameObject& go = scene.CreateGameObject(p.name, under);
        go.transform().SetLocalPosition(p.position);
        go.transform().SetLocalRotation(p.rotation);
        go.transform().SetLocalScale(p.scale);
        if (p.mesh) {
            auto& r = go.AddComponent<MeshRenderer>();
            r.mesh = p.mesh;
            r.material = MaterialForHint(p.material, p.castsShadow);
        }
        made.push_back(&go);
    }
    // A model without parts still yields one bare object, since the function returns a reference
    // and front() needs a non-empty list.
    if (made.empty())
        return scene.CreateGameObject(model.name.empty() ? "Model" : model.name, parent);
    return *made.front();
}

}  // namespace wm
