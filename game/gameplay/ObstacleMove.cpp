#include "game/gameplay/ObstacleMove.h"
namespace wm {
void ObstacleMove::Start() {}
void ObstacleMove::Move() {}
void ObstacleMove::SetMovePositions() {}
}  // namespace wm
