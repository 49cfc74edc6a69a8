#include "engine/core/Engine.h"
#include "game/content/SceneParts.h"

namespace wm {

void BuildLevelCompleteScreen(Scene&, GameObject&) {}
void BuildGiftScreen(Scene&, GameObject&) {}
void BuildShopScreen(Scene&, GameObject&) {}

}  // namespace wm
