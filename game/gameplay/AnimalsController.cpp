#include "game/gameplay/AnimalsController.h"
namespace wm {
void AnimalsController::Start() {}
void AnimalsController::Hit() {}
void AnimalsController::Move() {}
void AnimalsController::SetMovePositions() {}
void AnimalsController::TurnAround() {}
}  // namespace wm
