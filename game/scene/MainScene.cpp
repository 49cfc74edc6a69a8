/*
 * Registers the scene builder and the level templates with the engine; the builder then assembles
 * services, world, screens, game manager and skin templates, handing the UI manager to the screens
 * and the game manager to the skins.
 */
#include "game/scene/MainScene.h"

#include "engine/core/Engine.h"
#include "game/ads/AdScreens.h"
#include "game/core/UIManager.h"
#include "game/gameplay/GameManager.h"
#include "game/levels/LevelLoader.h"
#include "game/scene/SceneParts.h"

namespace wm {

void BuildMainScene(Scene& scene) {
    BuildServiceObjects(scene);
    BuildWorld(scene);
    auto& ui = scene.CreateGameObject("UIManager").AddComponent<UIManager>();
    BuildScreens(scene, ui);
    auto& gm = scene.CreateGameObject("GameManager").AddComponent<GameManager>();
    // Without an AdScreens object the test stops at the null check and input counts as free.
    gm.InputTaken = [] { return AdScreens::I && AdScreens::I->OnScreen().has_value(); };
    InstallAnimalPoses();
    BuildSkinTemplates(scene, gm);
}

void RegisterGameContent(Engine& engine) {
    engine.RegisterScene(kMainSceneName, BuildMainScene);
    engine.templates().RegisterResourceFolder("Levels", CountLevelTemplates, LoadLevelTemplate);
}

}  // namespace wm
