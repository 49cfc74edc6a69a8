#include "game/gameplay/PlayerColiderManager.h"
namespace wm {
void PlayerColiderManager::OnCollisionEnter(const Collision&) {}
void PlayerColiderManager::OnTriggerEnter(Collider&) {}
}  // namespace wm
