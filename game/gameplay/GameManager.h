// The controller of one attempt at a level: opens the starting skins, places the level,
// collects the open animal templates, switches screens on start, win and loss, restarts.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "game/gameplay/AnimalKind.h"

namespace wm {

class FollowCamera;

class GameManager : public Behaviour {
  public:
    static inline Ref<GameManager> I;

    // True while something drawn over the game takes all input (a full-screen advert). The
    // adverts sit above gameplay, so the scene sets this (BuildMainScene); unset, nothing does.
    std::function<bool()> InputTaken;

    bool IsGameOver = false;
    bool IsGameWin = false;
    // Skin templates, owned by the scene; a template's position is its item number.
    std::vector<Ref<GameObject>> RegularAnimalsList;
    std::vector<Ref<GameObject>> PreminumAnimalsList;
    std::vector<Ref<GameObject>> RegularBallPrefabs;
    std::vector<Ref<GameObject>> PremiumBallPrefabs;
    std::vector<Ref<GameObject>> OpenAnimalList;

    void Awake() override;
    void Update() override;

    // A random open animal template (null, with an error, when none is open).
    GameObject* GiveRandomOpenAnimalObject();
    // The first open template of that kind (falls back to the first open one, with an error).
    GameObject* GiveAnimalObject(AnimalEnum animalenum);
    void StartButtonClick();
    void GameWin();
    void GameOver();
    void Restart();
    bool CheckIfAllRegularBallSkinOpen();
    bool CheckIfAllPreminumBallSkinOpen();
    bool CheckIfAllRegularAnimalSkinOpen();
    bool CheckIfAllPremiumAnimalSkinOpen();
    // The selected ball template (regular ball 0, with an error, when the number is stale).
    GameObject* GetCurrentBallObject();

    // The level instance placed at creation.
    Ref<GameObject> placedLevel;

  private:
    void ShowGameOverPanel();
};

class CameraManager : public Behaviour {
  public:
    static inline Ref<CameraManager> I;
    Ref<FollowCamera> _V_Camera;

    void Awake() override;
    // Makes the follow camera follow `player`; its look-at target stays as the scene set it.
    void SetPalyerToCamera(GameObject& player);
};

}  // namespace wm
