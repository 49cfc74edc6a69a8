#include "game/gameplay/Obstacle.h"
namespace wm {
void Obstacle::Hit() {}
}  // namespace wm
