// Level completion: the list of animals the ball collected, and the parade at the finish
// where the ball glides from slot to slot and each collected animal appears in turn.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "game/gameplay/AnimalKind.h"

namespace wm {

class LevelManager : public Behaviour {
  public:
    static inline Ref<LevelManager> I;

    // The parade ground; its children, in order, are the slots. Set by the level, so public.
    Ref<GameObject> LastPlace;

    void Awake() override;
    // Counts the level's animal spots (for the stars of the level-complete screen).
    void Start() override;
    // Appends a kind (the same kind may come more than once).
    void AddAnimalToList(AnimalEnum animalEnum);
    // Starts the parade, and runs each following step.
    void ShowCollectedAnimals();
    // Hands over to the game flow controller's win; only through the timed call.
    void GameComplete();

    // Read-only views for the driver and tests.
    const std::vector<AnimalEnum>& collected() const { return CollectedAnimalList; }
    int paradeIndex() const { return i; }
    bool paradeStarted() const { return paradeStarted_; }
    int animalsInLevel() const { return animalsInLevel_; }
    // Stars earned: 3 for every animal of the level collected (or a level without any), 2 for
    // half or more, else 1.
    int Stars() const;

    static constexpr float kGlideDuration = 0.5f;  // seconds per slot
    static constexpr float kWinDelay = 2.f;        // seconds after the last animal
    // Where the camera goes for the parade, from the ground's centre: all of it in view.
    static constexpr Vec3 kParadeCameraOffset{0, 10.f, -7.5f};

  private:
    void ParadeStep();
    void FrameParadeGround();

    std::vector<AnimalEnum> CollectedAnimalList;
    int i = 0;
    Ref<Transform> T;  // the slot of the current step
    bool paradeStarted_ = false;
    int animalsInLevel_ = 0;
};

}  // namespace wm
