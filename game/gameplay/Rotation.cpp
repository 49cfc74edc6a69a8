#include "game/gameplay/Rotation.h"
namespace wm {
void Rotation::Update() {}
}  // namespace wm
