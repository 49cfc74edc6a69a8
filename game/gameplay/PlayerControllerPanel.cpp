#include "game/gameplay/PlayerControllerPanel.h"
namespace wm {
void PlayerControllerPanel::Awake() {}
void PlayerControllerPanel::Start() {}
void PlayerControllerPanel::ShowAnimaiton(bool) {}
void PlayerControllerPanel::ShowAimCircaleImage(bool) {}
}  // namespace wm
