/*
 * Shows and flips the three switches kept in Helper. Enabling the dialog sets the markers from
 * those values before the panel pops in, and each switch button then updates only its own marker.
 * Closing hands the hiding of the dialog to the panel's closing animation as a callback.
 */
#include "game/screens/SettingPanel.h"

#include "engine/core/Log.h"
#include "game/core/Helper.h"
#include "game/core/SoundManager.h"
#include "game/core/UIManager.h"

namespace wm {

void SettingPanel::Mark(const Ref<GameObject>& marker, bool off) {
    if (marker) marker->SetActive(off);
}

void SettingPanel::OnEnable() {
    Mark(SoundOff, !Helper::Sound);
    Mark(MusicOff, !Helper::Music);
    Mark(VibrationOff, !Helper::Vibration);
    if (!BG) {
        Debug::LogError("SettingPanel: no panel set to pop in");
        return;
    }
    UIManager::I->PopUpAnimation(*BG, [] {});
}

void SettingPanel::CloseButtonClick() {
    SoundManager::I->PlaySound(SoundsName::ButtonClick);
    Ref<GameObject> self(&gameObject());
    auto hide = [self] {
        // The dialog may be gone when the animation calls back, so the Ref is tested first.
        if (self) self->SetActive(false);
    };
    // Without a panel there is nothing to animate, so the dialog hides at once and can still be
    // closed.
    if (!BG) {
        hide();
        return;
    }
    UIManager::I->ClosePopUpAnimation(*BG, hide);
}

void SettingPanel::SoundOnOffButtonClick() {
    SoundManager::I->PlaySound(SoundsName::ButtonClick);
    Helper::Sound = !Helper::Sound;
    Mark(SoundOff, !Helper::Sound);
}

void SettingPanel::MusicOnOffButtonClick() {
    SoundManager::I->PlaySound(SoundsName::ButtonClick);
    Helper::Music = !Helper::Music;
    Mark(MusicOff, !Helper::Music);
    // Called after the flip, so the new value is already stored when the sound manager is told.
    SoundManager::I->MusicOnOff();
}

void SettingPanel::VibrationButtonClick() {
    SoundManager::I->PlaySound(SoundsName::ButtonClick);
    Helper::Vibration = !Helper::Vibration;
    Mark(VibrationOff, !Helper::Vibration);
}

}  // namespace wm
