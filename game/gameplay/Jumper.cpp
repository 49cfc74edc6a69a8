#include "game/gameplay/Jumper.h"
namespace wm {
void Jumper::Start() {}
void Jumper::Update() {}
}  // namespace wm
