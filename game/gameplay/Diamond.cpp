#include "game/gameplay/Diamond.h"
namespace wm {
void Diamond::Start() {}
void Diamond::Move() {}
}  // namespace wm
