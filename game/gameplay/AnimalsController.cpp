/*
 * Puts a random open animal skin on the spot in place of the level's placeholder, sets it walking
 * if asked, and collects it when hit. A walk is an endless chain: Move starts one tween towards
 * _EndPoint, and its completion calls TurnAround, which swaps the target and calls Move again. Hit
 * breaks the chain by killing the tween.
 */
#include "game/gameplay/AnimalsController.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/core/Progress.h"
#include "game/gameplay/Animator.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/Skins.h"

namespace wm {

namespace {
// The square of 0.00001 in single precision: closer than this counts as the same point.
constexpr float kSamePoint = 9.9999994e-11f;
}  // namespace

void AnimalsController::Start() {
    // The placeholder goes first and the reference is cleared, so after any failure below
    // _Animator stays null and Hit returns at once.
    if (Animal* placeholder = _Animator.Get()) Destroy(&placeholder->gameObject());
    _Animator = nullptr;
    GameObject* tmpl = GameManager::I ? GameManager::I->GiveRandomOpenAnimalObject() : nullptr;
    GameObject* made = tmpl ? Instantiate(tmpl, &transform()) : nullptr;
    if (made) _Animator = made->GetComponent<Animal>();
    if (!_Animator) {
        Debug::LogErrorf("animal spot '{}': no animal skin to show", name());
        return;
    }
    if (_Walk) {
        SetMovePositions();
    } else if (std::fabs(transform().localRotation().w) > 0.99999f) {
        // A standing animal the level did not turn faces the camera, not down the track.
        _Animator->transform().SetLocalRotation(Quat::Euler(0, 180.f, 0));
    }
}

void AnimalsController::SetMovePositions() {
    if (::wm::Animator* a = _Animator->Animator.Get()) a->SetTrigger("Walk");
    if (!_Point1 || !_Point2) {
        Debug::LogErrorf("walking animal '{}' lacks a walk point; it stands", name());
        return;
    }
    _point1 = _Point1->position();
    _point2 = _Point2->position();
    _EndPoint = _point1;
    Move();
}

void AnimalsController::Move() {
    if (Animal* a = _Animator.Get()) Tweens::DOLookAt(a->transform(), _EndPoint, kTurnDuration);
    _MoveTween =
        Tweens::DOMove(transform(), _EndPoint, _Speed).SetEase(Ease::Linear).OnComplete([this] {
            TurnAround();
        });
}

void AnimalsController::TurnAround() {
    // The first leg heads for _point1, the second for _point2, the third back again. Each lasts
    // _Speed seconds whatever its length: 6 m in 3 s is 2 m/s.
    _EndPoint = (_EndPoint - _point2).sqrMagnitude() < kSamePoint ? _point1 : _point2;
    Move();
}

void AnimalsController::Hit() {
    if (!_Animator) return;
    if (!_MoveTween.IsNull()) _MoveTween.Kill(false);
    // Switched off at once, so the shrinking animal no longer blocks the ball during the 2 s
    // before it is destroyed.
    if (Collider* c = _Animator->Collider.Get()) c->SetEnabled(false);
    if (GameObject* fx = _Animator->Partical.Get()) fx->SetActive(true);
    Tweens::DOScale(transform(), Vec3::zero(), kShrinkDuration);
    if (progress::SoundOn())
        if (AudioSource* s = _Animator->AudioSource.Get()) s->Play();
    if (LevelManager::I) LevelManager::I->AddAnimalToList(_Animator->AnimalEnum);
    Destroy(&gameObject(), kDestroyDelay);
}

}  // namespace wm
