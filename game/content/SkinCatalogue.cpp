/*
 * Fills the game manager's four skin lists with template objects: 24 balls and one animal per
 * kind. Each template comes from a small factory that MakeTemplate runs once and then registers
 * with the engine alongside the object it made. Templates are appended as they are created, so the
 * order of the loops fixes which list index means which skin.
 */
#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "game/content/SceneParts.h"
#include "game/core/GameManager.h"
#include "game/gameplay/Skins.h"

namespace wm {

namespace {
constexpr int kRegularBalls = 12;
constexpr int kPremiumBalls = 12;
constexpr int kRegularAnimals = 16;  // animal kinds 0..15 are regular, the rest premium

Ref<GameObject> MakeTemplate(Engine& engine, PrefabFactory factory) {
    GameObject* root = nullptr;
    {
        ConstructionScope scope;
        root = factory(engine.activeScene(), &engine.templateRoot());
    }
    engine.MakeTemplate(*root, factory);
    return root;
}
}  // namespace

void BuildSkinTemplates(Scene&, GameManager& gm) {
    Engine& engine = Engine::Current();
    for (int i = 0; i < kRegularBalls + kPremiumBalls; ++i) {
        bool premium = i >= kRegularBalls;
        int n = premium ? i - kRegularBalls : i;
        auto t = MakeTemplate(engine, [premium, n](Scene& s, Transform* parent) {
            auto& go = s.CreateGameObject(
                fmt::format("{} Ball {}", premium ? "Premium" : "Regular", n), parent);
            go.AddComponent<Ball>();
            return &go;
        });
        (premium ? gm.PremiumBallPrefabs : gm.RegularBallPrefabs).push_back(t);
    }
    // Premium animals count from 0 in their own list: starting from empty lists, kind 15 is the
    // last regular entry and kind 16 the first premium one.
    for (int k = 0; k < kAnimalKindCount; ++k) {
        auto t = MakeTemplate(engine, [k](Scene& s, Transform* parent) {
            auto& go = s.CreateGameObject(std::string(Name(static_cast<AnimalEnum>(k))), parent);
            go.AddComponent<Animal>().AnimalEnum = static_cast<AnimalEnum>(k);
            return &go;
        });
        (k < kRegularAnimals ? gm.RegularAnimalsList : gm.PreminumAnimalsList).push_back(t);
    }
}

}  // namespace wm
