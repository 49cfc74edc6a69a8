/*
 * Switches a ball's main renderer and its detail renderers together, skipping references that are
 * empty.
 */
#include "game/gameplay/Skins.h"

#include "engine/graphics/SceneComponents.h"

namespace wm {

void Ball::SetVisible(bool visible) {
    if (MeshRenderer* r = Renderer.Get()) r->SetEnabled(visible);
    for (auto& d : Details)
        if (MeshRenderer* r = d.Get()) r->SetEnabled(visible);
}

}  // namespace wm
