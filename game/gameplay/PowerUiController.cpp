#include "game/gameplay/PowerUiController.h"
namespace wm {
void PowerUiController::Start() { Joystick::Start(); }
void PowerUiController::OnPointerDown(PointerEventData& e) { Joystick::OnPointerDown(e); }
void PowerUiController::OnPointerUp(PointerEventData& e) { Joystick::OnPointerUp(e); }
void PowerUiController::HandleInput(float m, Vec2 n, Vec2 r, Camera* c) {
    Joystick::HandleInput(m, n, r, c);
}
}  // namespace wm
