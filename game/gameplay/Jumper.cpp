#include "game/gameplay/Jumper.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"

namespace wm {

void Jumper::Start() {
    // The model may keep its mesh on a child part.
    MeshRenderer* r = GetComponent<MeshRenderer>();
    if (!r) r = GetComponentInChildren<MeshRenderer>();
    _Material = r;
    if (!r) Debug::LogErrorf("jumper '{}' has no renderer to scroll", name());
}

void Jumper::Update() {
    float t = Time::time();
    Offset.y = t * _ScrollSpeed;
    if (MeshRenderer* r = _Material.Get()) r->material.uvOffset = {Offset.x, t * _ScrollSpeed};
}

}  // namespace wm
