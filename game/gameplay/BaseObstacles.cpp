#include "game/gameplay/BaseObstacles.h"
namespace wm {
void BaseObstacles::Hit() {}
}  // namespace wm
