/*
 * Turns a hit into a loss through PlayerController, which ignores repeats.
 */
#include "game/gameplay/Obstacle.h"

#include "game/gameplay/PlayerController.h"

namespace wm {

void Obstacle::Hit() {
    if (PlayerController::I) PlayerController::I->GameOverFalling(LossCause::Obstacle);
}

}  // namespace wm
