/*
 * Sets up one attempt at a level and switches its screens. Awake opens the starting skins, claims
 * the shared slot I, places the level and then gathers the open animals, in that order. The first
 * press, the end of the parade and a loss come in from PlayerController and LevelManager, which
 * also read and write the flags IsGameWin and IsGameOver.
 */
#include "game/gameplay/GameManager.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "game/core/Helper.h"
#include "game/core/SoundManager.h"
#include "game/core/UIManager.h"
#include "game/gameplay/FollowCamera.h"
#include "game/gameplay/Skins.h"

namespace wm {

namespace {
// Stops at the first item whose stored value is not 1; a key never written reads as 0, so it
// counts as locked. An empty list gives true.
bool AllOpen(const std::vector<Ref<GameObject>>& list, Shop_Item_Type type) {
    for (size_t i = 0; i < list.size(); ++i)
        if (Prefs().GetInt(Helper::SkinPrefix(type) + Helper::ItemName(type, static_cast<int>(i)),
                           0) != 1)
            return false;
    return true;
}
}  // namespace

void GameManager::Awake() {
    // 1. The starting skins are open on every creation.
    Helper::MakeThisItemOpen(Helper::BallSkin, Helper::ItemName(Shop_Item_Type::Reguler_Ball, 0));
    for (int i = 0; i < 3; ++i)
        Helper::MakeThisItemOpen(Helper::AnimalSkin,
                                 Helper::ItemName(Shop_Item_Type::Reguler_Animal, i));

    // 2. The slot, before the level is placed, so the level's behaviours find it.
    if (!I) {
        I = this;
    } else if (I.Get() != this) {
        Destroy(&gameObject());
        // A second manager leaves here, before it could place another level; so far it has written
        // nothing but the starting unlocks.
        return;
    }

    // 3. The level of the stored template number. Its draws (which animal stands where) come
    // from a stream of the shown level's own: with one seed for every run (the tools, the
    // tests) every level would otherwise open with the same animals in the same places.
    Engine::Current().rng().Branch(
        static_cast<uint64_t>(static_cast<int>(Helper::CurrentLevelNumber)));
    int level = Helper::CurrentLevel;
    GameObject* tmpl = Resources::Load(fmt::format("Levels/Level {}", level));
    if (!tmpl) {
        Debug::LogErrorf("level template {} is missing; placing level 1 instead", level);
        tmpl = Resources::Load("Levels/Level 1");
    }
    // When level 1 is missing too, placedLevel stays empty and the animals are still gathered
    // below.
    if (tmpl) placedLevel = Instantiate(tmpl, nullptr);

    // 4. Open animals: regular ones first, each range in item-number order.
    OpenAnimalList.clear();
    // The index is the item number in the stored key, so reordering the template list would hand
    // an unlock to another animal. Until these loops have run, OpenAnimalList does not reflect the
    // stored unlocks, so code running inside the Instantiate call above must not pick an animal.
    for (size_t i = 0; i < RegularAnimalsList.size(); ++i)
        if (Prefs().GetInt(Helper::AnimalSkin + Helper::ItemName(Shop_Item_Type::Reguler_Animal,
                                                                 static_cast<int>(i)),
                           0) == 1)
            OpenAnimalList.push_back(RegularAnimalsList[i]);
    for (size_t i = 0; i < PreminumAnimalsList.size(); ++i)
        if (Prefs().GetInt(Helper::AnimalSkin + Helper::ItemName(Shop_Item_Type::Priminum_Animal,
                                                                 static_cast<int>(i)),
                           0) == 1)
            OpenAnimalList.push_back(PreminumAnimalsList[i]);
}

void GameManager::Update() {
    // A full-screen advert takes all input, the keyboard too.
    if (InputTaken && InputTaken()) return;
    if (Input::GetKeyDown(KeyCode::Space)) Restart();
}

GameObject* GameManager::GiveRandomOpenAnimalObject() {
    if (OpenAnimalList.empty()) {
        Debug::LogError("GiveRandomOpenAnimalObject: no animal skin is open");
        return nullptr;
    }
    // The upper bound has to be exclusive for p to be a valid index: with 3 open animals p may be
    // 0, 1 or 2.
    int p = Random::Range(0, static_cast<int>(OpenAnimalList.size()));
    return OpenAnimalList[static_cast<size_t>(p)].Get();
}

GameObject* GameManager::GiveAnimalObject(AnimalEnum animalenum) {
    // An entry may be null or carry no Animal, so both are checked before the kind. Regular
    // animals come first in the list and win over a premium one of the same kind.
    for (auto& t : OpenAnimalList)
        if (t)
            if (auto* a = t->GetComponent<Animal>(); a && a->AnimalEnum == animalenum)
                return t.Get();
    Debug::LogErrorf("GiveAnimalObject: no open template of kind {}", Name(animalenum));
    return OpenAnimalList.empty() ? nullptr : OpenAnimalList.front().Get();
}

// PlayerController::MouseDown calls this on the first press on the ball's controls, so aiming
// itself starts the game.
void GameManager::StartButtonClick() {
    UIManager::I->HomePanel->SetActive(false);
    UIManager::I->GamePlayPanel->SetActive(true);
}

// Shows the screen and leaves IsGameWin alone: PlayerController::FinishLine has set it when the
// ball reached the finish, before the jump and the parade.
void GameManager::GameWin() {
    UIManager::I->GamePlayPanel->SetActive(false);
    UIManager::I->GameWinPanel->SetActive(true);
}

void GameManager::GameOver() {
    IsGameOver = true;
    UIManager::I->GamePlayPanel->SetActive(false);
    // The delay leaves room for the ball's blinking, whose waits add up to 1.1 seconds, and for
    // the particles after it.
    WM_INVOKE(ShowGameOverPanel, 2.5f);
}

void GameManager::ShowGameOverPanel() { UIManager::I->GameOverPanel->SetActive(true); }

void GameManager::Restart() {
    SoundManager::I->PlaySound(SoundsName::ButtonClick);
    // Awake reads the stored level again after the load, so a CurrentLevel changed in the meantime
    // opens a different level.
    SceneManager::LoadScene(SceneManager::GetActiveSceneName());
}

bool GameManager::CheckIfAllRegularBallSkinOpen() {
    return AllOpen(RegularBallPrefabs, Shop_Item_Type::Reguler_Ball);
}
bool GameManager::CheckIfAllPreminumBallSkinOpen() {
    return AllOpen(PremiumBallPrefabs, Shop_Item_Type::Primimum_Ball);
}
bool GameManager::CheckIfAllRegularAnimalSkinOpen() {
    return AllOpen(RegularAnimalsList, Shop_Item_Type::Reguler_Animal);
}
bool GameManager::CheckIfAllPremiumAnimalSkinOpen() {
    return AllOpen(PreminumAnimalsList, Shop_Item_Type::Priminum_Animal);
}

GameObject* GameManager::GetCurrentBallObject() {
    // The type is stored as text; whatever is not the regular type's name selects the premium
    // list.
    bool regular = Helper::Current_Ball_Type == Name(Shop_Item_Type::Reguler_Ball);
    auto& list = regular ? RegularBallPrefabs : PremiumBallPrefabs;
    int n = Helper::Current_Ball_Skin;
    if (n >= 0 && static_cast<size_t>(n) < list.size() && list[static_cast<size_t>(n)])
        return list[static_cast<size_t>(n)].Get();
    Debug::LogErrorf("GetCurrentBallObject: no {} ball skin {}; using regular ball 0",
                     regular ? "regular" : "premium", n);
    return RegularBallPrefabs.empty() ? nullptr : RegularBallPrefabs.front().Get();
}

void CameraManager::Awake() {
    if (!I)
        I = this;
    else if (I.Get() != this)
        Destroy(&gameObject());
}

void CameraManager::SetPalyerToCamera(GameObject& player) {
    // SetFollow rather than a plain write to Follow, so that the camera can snap to the new ball.
    // _V_Camera must be set by then.
    _V_Camera->SetFollow(&player.transform());
}

}  // namespace wm
