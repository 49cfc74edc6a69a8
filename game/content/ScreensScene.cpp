/*
 * Creates the canvas with its eleven panel objects, sets which of them start active, and stores a
 * reference to each in the UI manager.
 */
#include "engine/core/Engine.h"
#include "game/content/SceneParts.h"
#include "game/screens/UIManager.h"

namespace wm {

void BuildScreens(Scene& scene, UIManager& ui) {
    auto& canvas = scene.CreateGameObject("Canvas");
    auto screen = [&](const char* name, bool shown) {
        auto& go = scene.CreateGameObject(name, &canvas.transform());
        go.SetActive(shown);
        return Ref<GameObject>(&go);
    };
    // HomePanel, BanerAdsPanel, PlayerControllerPanel and CoinPanel start active; the others stay
    // hidden until something activates them.
    ui.BanerAdsPanel = screen("BanerAdsPanel", true);
    ui.HomePanel = screen("HomePanel", true);
    ui.GamePlayPanel = screen("GamePlayPanel", false);
    ui.PlayerControllerPanel = screen("PlayerControllerPanel", true);
    ui.CoinPanel = screen("CoinPanel", true);
    ui.GameWinPanel = screen("GameWinPanel", false);
    ui.GameOverPanel = screen("GameOverPanel", false);
    ui.SettingPanel = screen("SettingPanel", false);
    ui.ShopPanel = screen("ShopPanel", false);
    ui.GiftPanel = screen("GiftPanel", false);
    ui.FadeOutPanel = screen("FadeOutPanel", false);
}

}  // namespace wm
