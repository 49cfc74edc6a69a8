/*
 * Shrinks a block away after a short delay and then destroys it; touching an object tagged Water
 * takes the same path as a hit.
 */
#include "game/gameplay/Cube.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/tween/Tween.h"
#include "game/core/Tags.h"

namespace wm {

void Cube::Hit() {
    Tweens::DOScale(transform(), Vec3::zero(), kShrinkDuration).SetDelay(kShrinkDelay);
    Destroy(&gameObject(), kDestroyDelay);
}

void Cube::OnCollisionEnter(const Collision& c) {
    if (c.gameObject && c.gameObject->CompareTag(tags::Water)) Hit();
}

}  // namespace wm
