// Turning procedural models into scene objects: the material a part's hint asks for, and a
// whole part tree as game objects (one per part, a MeshRenderer where the part has a mesh).
#pragma once

#include "engine/graphics/RenderTypes.h"
#include "game/content/models/Model.h"

namespace wm {

class GameObject;
class Scene;
class Transform;

// The renderer material for a part shaded as `hint`.
Material MaterialForHint(models::MaterialHint hint, bool castsShadow = true);

// Creates the model's parts under `parent` (or at the top level): the root part becomes the
// returned object, the others its descendants named after their parts. Owned by `scene`.
GameObject& SpawnModel(Scene& scene, const models::ModelDef& model, Transform* parent = nullptr);

}  // namespace wm
