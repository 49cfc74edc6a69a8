/*
 * Turns a press, drag and release on the joystick into a shot. The ring is hidden at start, shown
 * on press and hidden again on release. While the knob is dragged, HandleInput keeps the arrow
 * opposite it, and the release hands the joystick's direction to the ball controller.
 */
#include "game/gameplay/PowerUiController.h"

#include <cmath>

#include "game/gameplay/PlayerController.h"

namespace wm {

namespace {
void ShowRing(const Ref<RectTransform>& ring, bool show) {
    if (RectTransform* r = ring.Get()) r->gameObject().SetActive(show);
}
}  // namespace

void PowerUiController::Start() {
    Joystick::Start();
    ShowRing(background, false);
}

void PowerUiController::OnPointerDown(PointerEventData& e) {
    ShowRing(background, true);
    // Treats the press as a first drag, so the input follows the finger before it moves.
    Joystick::OnDrag(e);
    if (PlayerController::I) PlayerController::I->MouseDown();
}

void PowerUiController::HandleInput(float magnitude, Vec2 normalised, Vec2 radius, Camera* cam) {
    Joystick::HandleInput(magnitude, normalised, radius, cam);
    RectTransform* knob = handle.Get();
    GameObject* arrowGo = ArrowImage.Get();
    if (!knob || !arrowGo) return;
    Transform& arrow = arrowGo->transform();
    // The knob has not moved for this event yet, so the arrow trails it by one event.
    Vec3 v = -knob->localPosition();
    // Limits the length but keeps the direction: (90, 120) is 150 long and becomes (72, 96), which
    // is 120 long.
    if (v.sqrMagnitude() > kArrowReach * kArrowReach) v = v.normalized() * kArrowReach;
    arrow.SetLocalPosition(v);
    Vec3 k = knob->position(), a = arrow.position();
    float phi = std::atan2(k.y - a.y, k.x - a.x) * 57.29578f;
    // With the knob directly right of the arrow phi is 0 and the arrow is turned to 90 degrees.
    arrow.SetRotation(Quat::Euler({0, 0, phi + 90.f}));
}

void PowerUiController::OnPointerUp(PointerEventData& e) {
    // Read before Joystick::OnPointerUp runs, so the shot uses the direction held at the moment of
    // release.
    Vec2 direction = Direction();
    if (PlayerController::I) PlayerController::I->SetDirectionAndShot(direction);
    ShowRing(background, false);
    Joystick::OnPointerUp(e);
}

}  // namespace wm
