#include "game/gameplay/PlayerController.h"
namespace wm {
void PlayerController::Awake() {}
void PlayerController::Start() {}
void PlayerController::SetUp() {}
void PlayerController::MouseDown() {}
void PlayerController::SetDirectionAndShot(Vec2) {}
void PlayerController::CheckVelocity() {}
void PlayerController::FinishLine(Transform&) {}
void PlayerController::GameOverFalling() {}
void PlayerController::DestroyGameObject() {}
void PlayerController::Shoot() {}
Routine PlayerController::Blinking(std::function<void()>) { co_return; }
void PlayerController::ShowParticals() {}
}  // namespace wm
