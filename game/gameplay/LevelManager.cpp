/*
 * Records the collected animals during play and, after the finish, runs the parade as a chain of
 * callbacks. ShowCollectedAnimals glides the ball to slot i, and the end of the glide calls
 * ParadeStep, which places that animal, raises i and calls ShowCollectedAnimals again. When
 * animals or slots run out, a timed GameComplete hands the win to GameManager.
 */
#include "game/gameplay/LevelManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/core/Progress.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/FollowCamera.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/Skins.h"

namespace wm {

void LevelManager::Awake() {
    if (!I) {
        I = this;
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void LevelManager::Start() {
    // GameManager assigns placedLevel after Instantiate has returned, so an Awake running inside
    // that call would still find it empty. Without a level, the count covers this object's own
    // children.
    GameObject* level = GameManager::I ? GameManager::I->placedLevel.Get() : nullptr;
    Transform& root = level ? level->transform() : transform();
    animalsInLevel_ =
        static_cast<int>(root.gameObject().GetComponentsInChildren<AnimalsController>(true).size());
}

int LevelManager::Stars() const {
    if (animalsInLevel_ <= 0) return 3;
    int got = static_cast<int>(CollectedAnimalList.size());
    if (got >= animalsInLevel_) return 3;
    // Doubling avoids a rounded half: of 5 animals, 3 give 6 >= 5 and two stars, while 2 give 4
    // and one star.
    return 2 * got >= animalsInLevel_ ? 2 : 1;
}

void LevelManager::AddAnimalToList(AnimalEnum animalEnum) {
    CollectedAnimalList.push_back(animalEnum);
}

void LevelManager::FrameParadeGround() {
    FollowCamera* cam = CameraManager::I ? CameraManager::I->_V_Camera.Get() : nullptr;
    GameObject* ground = LastPlace.Get();
    if (!cam || !ground) return;
    // Glide over to the whole ground, every slot in view.
    cam->Follow = &ground->transform();
    // Follow is written directly, since SetFollow could arm a snap and the camera would jump
    // instead of gliding.
    cam->LookAt = &ground->transform();
    cam->offset = kParadeCameraOffset;
    // With keepHeading set, the heading becomes (0, -10, 7.5), from the camera's goal straight to
    // the ground's centre.
    cam->lookOffset = {};
}

void LevelManager::ShowCollectedAnimals() {
    if (!paradeStarted_) FrameParadeGround();
    paradeStarted_ = true;
    if (CollectedAnimalList.empty() || i >= static_cast<int>(CollectedAnimalList.size())) {
        WM_INVOKE(GameComplete, kWinDelay);
        return;
    }
    GameObject* ground = LastPlace.Get();
    Transform* slot =
        ground && i < ground->transform().childCount() ? ground->transform().GetChild(i) : nullptr;
    if (!slot || !PlayerController::I) {
        Debug::LogErrorf("parade: no slot {} on the parade ground; ending the level", i);
        WM_INVOKE(GameComplete, kWinDelay);
        return;
    }
    T = slot;
    // Moves z alone: the ball keeps the x and height its finish jump ended with.
    Tweens::DOMoveZ(PlayerController::I->transform(), slot->position().z, kGlideDuration)
        .SetEase(Ease::Linear)
        .OnComplete([this] { ParadeStep(); });
}

void LevelManager::ParadeStep() {
    if (i < 0 || i >= static_cast<int>(CollectedAnimalList.size())) {
        Debug::LogErrorf("parade: step {} past the {} collected animals", i,
                         CollectedAnimalList.size());
        return;
    }
    AnimalEnum kind = CollectedAnimalList[static_cast<size_t>(i)];
    GameObject* tmpl = GameManager::I ? GameManager::I->GiveAnimalObject(kind) : nullptr;
    GameObject* made = tmpl && T ? Instantiate(tmpl, T.Get()) : nullptr;
    if (Animal* a = made ? made->GetComponent<Animal>() : nullptr) {
        if (GameObject* fx = a->Partical.Get()) fx->SetActive(true);
        if (progress::SoundOn())
            if (AudioSource* s = a->AudioSource.Get()) s->Play();
    }
    ++i;
    GameObject* ground = LastPlace.Get();
    int slots = ground ? ground->transform().childCount() : 0;
    // With 3 animals on 2 slots, i is 2 after the second step and the parade ends without the
    // third animal.
    if (i < slots && i < static_cast<int>(CollectedAnimalList.size()))
        ShowCollectedAnimals();
    else
        WM_INVOKE(GameComplete, kWinDelay);
}

void LevelManager::GameComplete() {
    if (GameManager::I) GameManager::I->GameWin();
}

}  // namespace wm
