/*
 * Claims the shared slot for the first panel to wake and writes the current level into its label.
 */
#include "game/screens/GamePlayPanel.h"

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"
#include "game/core/Helper.h"
#include "game/screens/HomePanel.h"

namespace wm {

void GamePlayPanel::Awake() {
    if (!Instance) {
        Instance = this;
    } else if (Instance.Get() != this) {
        Destroy(&gameObject());
        // A duplicate leaves here without touching its label.
        return;
    }
    if (LevelText) LevelText->text = LevelLabel(Helper::CurrentLevelNumber);
}

}  // namespace wm
