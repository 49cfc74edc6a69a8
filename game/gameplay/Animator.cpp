#include "game/gameplay/Animator.h"
namespace wm {
void Animator::SetTrigger(std::string_view) {}
void Animator::Update() {}
}  // namespace wm
