/*
 * Refreshes the level label on each showing and routes the buttons: start goes to GameManager,
 * while shop and settings play a click and switch panels through UIManager. Those managers must
 * exist before a press.
 */
#include "game/screens/HomePanel.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"
#include "game/core/Progress.h"
#include "game/core/SoundManager.h"
#include "game/core/UIManager.h"
#include "game/gameplay/GameManager.h"

namespace wm {

std::string LevelLabel(int levelNumber) { return fmt::format("LEVEL {0}", levelNumber); }

void HomePanel::Awake() {
    if (!I)
        I = this;
    else if (I.Get() != this)
        Destroy(&gameObject());
}

void HomePanel::OnEnable() {
    if (_LevelText) _LevelText->text = LevelLabel(progress::LevelNumber());
}

void HomePanel::StartButtonClick() { GameManager::I->StartButtonClick(); }

void HomePanel::ShopButtonClick() {
    SoundManager::I->PlaySound(SoundsName::ButtonClick);
    UIManager& ui = *UIManager::I;
    ui.HomePanel->SetActive(false);
    ui.ShopPanel->SetActive(true);
    ui.PlayerControllerPanel->SetActive(false);
}

// Unlike the shop, settings opens without hiding the home panel, so closing it needs no restoring.
void HomePanel::SettingButtonClick() {
    SoundManager::I->PlaySound(SoundsName::ButtonClick);
    UIManager::I->SettingPanel->SetActive(true);
}

}  // namespace wm
