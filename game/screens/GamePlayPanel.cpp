/*
 * Makes the first live panel the shared Instance and writes its level label; a duplicate destroys
 * itself and returns before touching its own.
 */
#include "game/screens/GamePlayPanel.h"

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"
#include "game/core/Progress.h"
#include "game/screens/HomePanel.h"

namespace wm {

void GamePlayPanel::Awake() {
    if (!Instance) {
        Instance = this;
    } else if (Instance.Get() != this) {
        Destroy(&gameObject());
        return;
    }
    if (LevelText) LevelText->text = LevelLabel(progress::LevelNumber());
}

}  // namespace wm
