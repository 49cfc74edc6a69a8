#include "game/gameplay/Cube.h"
namespace wm {
void Cube::Hit() {}
void Cube::OnCollisionEnter(const Collision&) {}
}  // namespace wm
