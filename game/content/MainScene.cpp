/*
 * Builds the main scene in code and registers it, together with the Levels resource folder, with
 * the engine. BuildMainScene creates the manager objects, wires the follow camera into the camera
 * manager, fills the UI manager's panel fields and gives the game manager its four lists of skin
 * templates. Skins go through MakeTemplate, which runs a factory once under the engine's template
 * root and then hands the engine both the result and the factory.
 */
#include "game/content/MainScene.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/platform/FollowCamera.h"
#include "game/content/LevelLoader.h"
#include "game/core/GameManager.h"
#include "game/gameplay/Skins.h"
#include "game/screens/SoundManager.h"
#include "game/screens/UIManager.h"

namespace wm {

namespace {

constexpr int kRegularBalls = 12;
constexpr int kPremiumBalls = 12;
constexpr int kRegularAnimals = 16;  // animal kinds 0..15 are regular, the rest premium

// The inner block ends the ConstructionScope before engine.MakeTemplate gets the root, so the
// factory call belongs inside it and the registration after it. The factory must return a non-null
// object, since the result is dereferenced.
Ref<GameObject> MakeTemplate(Engine& engine, PrefabFactory factory) {
    GameObject* root = nullptr;
    {
        ConstructionScope scope;
        root = factory(engine.activeScene(), &engine.templateRoot());
    }
    engine.MakeTemplate(*root, factory);
    return root;
}

void BuildSkins(Engine& engine, GameManager& gm) {
    for (int i = 0; i < kRegularBalls + kPremiumBalls; ++i) {
        bool premium = i >= kRegularBalls;
        // Numbering restarts for the premium half: i = 11 gives Regular Ball 11, i = 12 gives
        // Premium Ball 0.
        int n = premium ? i - kRegularBalls : i;
        // Captured by value, so the factory does not depend on this loop pass's locals.
        auto t = MakeTemplate(engine, [premium, n](Scene& s, Transform* parent) {
            auto& go = s.CreateGameObject(
                fmt::format("{} Ball {}", premium ? "Premium" : "Regular", n), parent);
            go.AddComponent<Ball>();
            return &go;
        });
        (premium ? gm.PremiumBallPrefabs : gm.RegularBallPrefabs).push_back(t);
    }
    for (int k = 0; k < kAnimalKindCount; ++k) {
        auto t = MakeTemplate(engine, [k](Scene& s, Transform* parent) {
            auto& go = s.CreateGameObject(std::string(Name(static_cast<AnimalEnum>(k))), parent);
            go.AddComponent<Animal>().AnimalEnum = static_cast<AnimalEnum>(k);
            return &go;
        });
        (k < kRegularAnimals ? gm.RegularAnimalsList : gm.PreminumAnimalsList).push_back(t);
    }
}

void BuildScreens(Scene& scene, UIManager& ui) {
    auto& canvas = scene.CreateGameObject("Canvas");
    auto screen = [&](const char* name, bool shown) {
        auto& go = scene.CreateGameObject(name, &canvas.transform());
        go.SetActive(shown);
        return Ref<GameObject>(&go);
    };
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

}  // namespace

void BuildMainScene(Scene& scene) {
    Engine& engine = Engine::Current();

    scene.CreateGameObject("SoundManager").AddComponent<SoundManager>();

    auto& camera = scene.CreateGameObject("Main Camera");
    auto& follow = camera.AddComponent<FollowCamera>();
    auto& cm = scene.CreateGameObject("CameraManager").AddComponent<CameraManager>();
    cm._V_Camera = &follow;

    auto& ui = scene.CreateGameObject("UIManager").AddComponent<UIManager>();
    BuildScreens(scene, ui);

    auto& gm = scene.CreateGameObject("GameManager").AddComponent<GameManager>();
    // BuildSkins appends to the lists, so it counts on the new game manager made just above; a
    // second run on the same one would double the skins.
    BuildSkins(engine, gm);
}

void RegisterGameContent(Engine& engine) {
    engine.RegisterScene(kMainSceneName, BuildMainScene);
    engine.RegisterResourceFolder("Levels", CountLevelTemplates, LoadLevelTemplate);
}

}  // namespace wm
