// Turns a model definition (a tree of parts) into game objects for the skin templates: one
// object per part, with a MeshRenderer where the part has a mesh.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/RenderTypes.h"
#include "game/models/Model.h"

namespace wm {

class GameObject;
class MeshRenderer;
class Scene;
class Transform;

struct PartObjects {
    GameObject* root = nullptr;            // the object of parts[0]; owned by the scene
    std::vector<Ref<Transform>> parts;     // one per part, in part order
    std::vector<MeshRenderer*> renderers;  // the parts with a mesh, in part order
};

// The material a part's shading hint asks for (colours come from the vertices).
Material PartMaterial(const models::ModelPart& part);

// Builds the objects of `model` under `parent` (or at the top level), each part at its rest
// transform. Object names are the part names.
PartObjects BuildPartObjects(Scene& scene, const models::ModelDef& model, Transform* parent);

// Up to `max` distinct colours of a model's vertices, the most common first (for bursts).
std::vector<Color> ModelColors(const models::ModelDef& model, size_t max = 4);

}  // namespace wm
