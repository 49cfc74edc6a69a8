/*
 * Turns the ball's contacts into effects by the tag of the object met. Obstacles are handled both
 * as solid bodies and as triggers. Hit() leaves the effect to the object, while water, the finish
 * and the ball's speed after an animal go to PlayerController.
 */
#include "game/gameplay/PlayerColiderManager.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/platform/Haptics.h"
#include "game/core/Progress.h"
#include "game/core/Tags.h"
#include "game/gameplay/IHit.h"
#include "game/gameplay/PlayerController.h"

namespace wm {

namespace {
void Pulse() {
    if (!progress::VibrationOn()) return;
    if (auto& h = Engine::Current().services().haptics) h->Play(HapticType::LightImpact);
}

void HitOn(Transform* t) {
    if (!t) return;
    if (IHit* h = t->gameObject().GetComponent<IHit>()) h->Hit();
}
}  // namespace

void PlayerColiderManager::OnCollisionEnter(const Collision& c) {
    GameObject* o = c.gameObject;
    if (!o) return;
    Transform& t = o->transform();
    if (o->CompareTag(tags::Obstacle)) HitOn(&t);
    if (o->CompareTag(tags::Animals)) {
        Pulse();
        // With fewer than two levels above the collider this passes null, which HitOn ignores; the
        // ball still carries on.
        HitOn(t.parent() ? t.parent()->parent() : nullptr);
        if (PlayerController::I) PlayerController::I->CarryOn();
    }
    if (o->CompareTag(tags::Cube)) HitOn(&t);
    if (o->CompareTag(tags::Water) && PlayerController::I)
        PlayerController::I->GameOverFalling(LossCause::Water);
}

void PlayerColiderManager::OnTriggerEnter(Collider& other) {
    if (other.CompareTag(tags::Obstacle)) {
        Pulse();
        HitOn(&other.transform());
    }
    if (other.CompareTag(tags::Finish)) {
        Pulse();
        // Switched off so the ball cannot enter it again: another FinishLine call would start a
        // second jump and parade.
        if (Collider* c = other.gameObject().GetComponent<Collider>()) c->SetEnabled(false);
        if (PlayerController::I) PlayerController::I->FinishLine(other.transform());
    }
}

}  // namespace wm
