/*
 * Plays out an obstacle's smash: the collider goes first so nothing more is blocked, and the
 * object outlives its 0.5 s shrink to leave the sound time to play.
 */
#include "game/gameplay/BaseObstacles.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/tween/Tween.h"
#include "game/core/Progress.h"

namespace wm {

void BaseObstacles::Hit() {
    if (Collider* c = _Colider.Get()) c->SetEnabled(false);
    if (GameObject* fx = _Partical.Get()) fx->SetActive(true);
    Tweens::DOScale(transform(), Vec3::zero(), kShrinkDuration);
    if (progress::SoundOn())
        if (AudioSource* s = _AudioSouce.Get()) s->Play();
    Destroy(&gameObject(), kDestroyDelay);
}

}  // namespace wm
