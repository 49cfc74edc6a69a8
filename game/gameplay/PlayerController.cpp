/*
 * Drives the ball from the first press to its win or loss. MouseDown slows time and takes the
 * ball's grip away, and SetDirectionAndShot turns the drag into an impulse that Shoot applies,
 * giving time and grip back. Between shots FixedUpdate applies rolling resistance and stores the
 * motion that CarryOn restores after an animal is hit. FinishLine and GameOverFalling end the
 * attempt, and the flags in GameManager keep one ending from following the other.
 */
#include "game/gameplay/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/core/SoundManager.h"
#include "game/gameplay/BallRoll.h"
#include "game/gameplay/Ferry.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/PlayerControllerPanel.h"
#include "game/gameplay/Skins.h"

namespace wm {

namespace {
void ShowAimCircle(bool show) {
    if (PlayerControllerPanel* p = PlayerControllerPanel::I.Get())
        if (Image* c = p->AimCircaleImage.Get()) c->SetEnabled(show);
}
}  // namespace

void PlayerController::Awake() {
    if (!I) {
        I = this;
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void PlayerController::Start() { SetUp(); }

void PlayerController::FixedUpdate() {
    Rigidbody* rb = _Rb.Get();
    bool rolling = rb && !rb->isKinematic() && !(GameManager::I && GameManager::I->IsGameWin);
    if (!rolling) {
        // Cleared so that motion from before the ball stopped rolling is not handed on later.
        stepVelocity_ = stepSpin_ = {};
        rollPeak_ = 0.f;
        return;
    }
    Vec3 v = rb->velocity();
    // The resistance works against the ground under the ball: a ferry's deck carries it.
    Vec3 ground;
    if (const Ferry* f = Ferry::Carrier(transform().position())) ground = f->velocity();
    // Resistance acts on the motion relative to the deck. A ball at 5 on a ferry moving at 2 the
    // same way has 3 of its own; if that is slowed to 2.7, k is 0.9 and the ball ends at 4.7, so
    // at rest on deck it travels with the ferry.
    Vec3 own{v.x - ground.x, 0.f, v.z - ground.z};
    float speed = std::hypot(own.x, own.z);
    rollPeak_ = BallRoll::NextPeak(rollPeak_, speed);
    if (speed > 0.f) {
        float k = BallRoll::SlowDown(speed, Time::fixedDeltaTime, rollPeak_) / speed;
        v = {ground.x + own.x * k, v.y, ground.z + own.z * k};
        rb->SetVelocity(v);
        // The spin shrinks by the same factor, which keeps it matched to the rolling speed.
        rb->SetAngularVelocity(rb->angularVelocity() * k);
    }
    stepVelocity_ = v;
    stepSpin_ = rb->angularVelocity();
}

// Replaces what the contact left of the ball's motion with the velocity and spin of the last
// FixedUpdate, scaled by kAnimalHitKeep. The vertical speed is not scaled.
void PlayerController::CarryOn() {
    Rigidbody* rb = _Rb.Get();
    if (!rb || rb->isKinematic() || (GameManager::I && GameManager::I->IsGameWin)) return;
    Vec3 v = stepVelocity_;
    rb->SetVelocity({v.x * kAnimalHitKeep, v.y, v.z * kAnimalHitKeep});
    rb->SetAngularVelocity(stepSpin_ * kAnimalHitKeep);
}

void PlayerController::SetUp() {
    Transform& self = transform();
    // The skin is expected as child 0; whatever stands there is replaced by the selected one.
    if (self.childCount() > 0) Destroy(&self.GetChild(0)->gameObject());
    GameObject* skin = GameManager::I ? GameManager::I->GetCurrentBallObject() : nullptr;
    if (GameObject* ball = skin ? Instantiate(skin, &self) : nullptr) {
        _Ball = ball->GetComponent<::wm::Ball>();
        if (!_Ball) Debug::LogErrorf("ball skin '{}' has no Ball component", ball->name());
    } else {
        Debug::LogError("PlayerController: no ball skin to show");
    }
    if (CameraManager::I) CameraManager::I->SetPalyerToCamera(gameObject());
    _Rb = GetComponent<Rigidbody>();
}

void PlayerController::MouseDown() {
    Time::SetTimeScale(kAimTimeScale);
    // FirstTime becomes true with the first press, so the screens are switched once.
    if (!FirstTime) {
        GameManager::I->StartButtonClick();
        FirstTime = true;
    }
    if (Rigidbody* rb = _Rb.Get()) {
        rb->SetAngularVelocity({});
        // Held, the ball glides: with its spin stopped, the track's grip would spend a third of
        // its speed on turning it again. The release gives the grip back, with the rolling spin.
        if (!aiming_) grip_ = {rb->friction, rb->frictionCombine};
        // The grip is saved above only when no aim is under way: a second press before the release
        // would otherwise store this zero friction as the ball's own.
        rb->SetFriction(0.f, FrictionCombine::Minimum);
    }
    aiming_ = true;
    if (PlayerControllerPanel::I) PlayerControllerPanel::I->ShowAnimaiton(false);
    ShowAimCircle(true);
    // A hint still pending from the previous shot must not appear while the player aims.
    WM_CANCEL_INVOKE(CheckVelocity);
}

void PlayerController::SetDirectionAndShot(Vec2 direction) {
    // A NaN would pass through std::clamp into the body's velocity. Shoot still runs with the zero
    // direction, so time scale and grip are restored.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) {
        Debug::LogErrorf("shot direction ({}, {}) is not a number; firing none", direction.x,
                         direction.y);
        direction = {};
    }
    _Direction = {-direction.x, 0.f, -direction.y};
    // std::clamp needs its upper bound not below the lower one, so a negative _MaxForce counts as
    // 0.
    float top = std::max(_MaxForce, 0.f);
    // The impulse is _Direction times _Force, so it grows with the square of the drag: length 0.5
    // gives a quarter of _MaxForce, length 1 all of it.
    _Force = std::clamp(direction.magnitude() * _MaxForce, 0.f, top);
    Shoot();
}

void PlayerController::Shoot() {
    Time::SetTimeScale(1.f);
    if (Rigidbody* rb = _Rb.Get()) {
        // Without a press before it there is no saved grip to give back.
        if (aiming_) rb->SetFriction(grip_.friction, grip_.combine);
        // Read before the impulse, because CapShot compares the velocities on both sides of it.
        Vec3 before = rb->velocity();
        rb->AddForce(_Direction * _Force, ForceMode::Impulse);
        // Stacked shots steer; they never take the ball past a full shot's speed.
        Vec3 v = BallRoll::CapShot(before, rb->velocity(), FullShotSpeed());
        rb->SetVelocity(v);
        // Rolling at once, not sliding first: the shot keeps the speed the drag promised.
        if (v.x != 0.f || v.z != 0.f) rb->SetAngularVelocity(BallRoll::RollingSpin(v));
    }
    aiming_ = false;
    ShowAimCircle(false);
    WM_INVOKE(CheckVelocity, kHintDelay);
}

// An impulse changes speed by impulse over mass: _MaxForce 10 on mass 2 gives 5. A missing body or
// a mass not above 0 counts as mass 1.
float PlayerController::FullShotSpeed() const {
    const Rigidbody* rb = _Rb.Get();
    float mass = rb && rb->mass > 0.f ? rb->mass : 1.f;
    return std::max(_MaxForce, 0.f) / mass;
}

// Runs kHintDelay after a shot and shows the hint whatever the ball's speed, unless the attempt
// has ended.
void PlayerController::CheckVelocity() {
    if (!GameManager::I->IsGameWin && !GameManager::I->IsGameOver && PlayerControllerPanel::I)
        PlayerControllerPanel::I->ShowAnimaiton(true);
}

void PlayerController::FinishLine(Transform& tranfrom) {
    // A lost ball that rolls on into the finish while it blinks does not win as well.
    if (GameManager::I->IsGameOver) return;
    // Set before the jump starts: from here FixedUpdate and CarryOn leave the body alone and a
    // hazard met on the way no longer loses.
    GameManager::I->IsGameWin = true;
    if (Rigidbody* rb = _Rb.Get()) {
        rb->SetAngularVelocity({});
        rb->SetVelocity({});
    }
    Transform* pad = tranfrom.parent() ? tranfrom.parent() : &tranfrom;
    Vec3 p = pad->position();
    Tweens::DOJump(transform(), {p.x, 0.5f, p.z}, kJumpPower, 1, kJumpDuration).OnComplete([this] {
        ShowParticals();
        if (LevelManager::I)
            LevelManager::I->ShowCollectedAnimals();
        else
            Debug::LogError("finish reached but the level has no LevelManager");
    });
}

void PlayerController::GameOverFalling(LossCause cause) {
    // Stored before the loss is announced; a second hazard touched while the ball blinks does not
    // replace the first cause.
    if (!GameManager::I->IsGameOver) lossCause = cause;
    GameOverFalling();
}

void PlayerController::GameOverFalling() {
    // Nor does a won ball lose (the finish jump meeting a hazard): one level, one ending.
    if (GameManager::I->IsGameOver || GameManager::I->IsGameWin) return;
    GameManager::I->GameOver();
    DestroyGameObject();
}

// Destroys nothing: the ball blinks, then ShowParticals hides it and freezes its body.
void PlayerController::DestroyGameObject() {
    if (SoundManager::I) SoundManager::I->PlaySound(SoundsName::GameOver);
    StartCoroutine(Blinking([this] { ShowParticals(); }));
}

Routine PlayerController::Blinking(std::function<void()> CallBack) {
    float count = 0;
    const float total = 10;
    co_await WaitForSeconds{0.1f};
    while (count < total) {
        count += 1;
        // _Ball is tested anew after each wait, since the skin may be gone by the time the routine
        // resumes.
        if (_Ball) _Ball->SetVisible(false);
        co_await WaitForSeconds{0.05f};
        if (_Ball) _Ball->SetVisible(true);
        co_await WaitForSeconds{0.05f};
    }
    if (CallBack) CallBack();
}

// Ends both a win and a loss. The kinematic body no longer answers to forces, so the parade's
// glide can move the ball undisturbed.
void PlayerController::ShowParticals() {
    if (::wm::Ball* b = _Ball.Get()) {
        if (GameObject* fx = b->Partical.Get()) fx->SetActive(true);
        if (Collider* c = b->Collider.Get()) c->SetEnabled(false);
        b->SetVisible(false);
    }
    if (Rigidbody* rb = _Rb.Get()) rb->SetKinematic(true);
}

}  // namespace wm
