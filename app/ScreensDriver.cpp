// The screens' part of the driver's `state`: the canvas's size and safe-area insets, whether
// the settings dialog is open and which of its off markers are up.
#include "app/Driver.h"
#include "app/Setup.h"
#include "engine/graphics/CanvasSize.h"
#include "game/core/UIManager.h"
#include "game/screens/SettingPanel.h"

namespace wm {

void AddScreensToDriver(Driver& d, GameApp&) {
    d.AddStateSection("canvas", [] {
        SafeInsets safe = CanvasSafeArea();
        return nlohmann::json{{"width", kCanvasWidth},
                              {"height", CanvasHeight()},
                              {"safeTop", safe.top},
                              {"safeBottom", safe.bottom}};
    });
    d.AddStateSection("settings", [] {
        nlohmann::json j = {
            {"open", false}, {"SoundOff", false}, {"MusicOff", false}, {"VibrationOff", false}};
        if (!UIManager::I || !UIManager::I->SettingPanel) return j;
        GameObject& panel = *UIManager::I->SettingPanel;
        j["open"] = panel.activeInHierarchy();
        if (auto* s = panel.GetComponent<SettingPanel>()) {
            auto shown = [](const Ref<GameObject>& m) { return m && m->activeInHierarchy(); };
            j["SoundOff"] = shown(s->SoundOff);
            j["MusicOff"] = shown(s->MusicOff);
            j["VibrationOff"] = shown(s->VibrationOff);
        }
        return j;
    });
}

}  // namespace wm
