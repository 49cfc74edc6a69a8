// The parts of the main scene, one function per area, each in its own file so each area's
// content reads top to bottom like a scene file. Called in this order by BuildMainScene.
#pragma once

namespace wm {

class Scene;
class GameManager;
class UIManager;

// Survivors and services: sound manager, ad manager and adapters, analytics, remote
// configuration, notifications, review prompt.  (ServicesScene.cpp)
void BuildServiceObjects(Scene& scene);
// The sound manager with its two sources and its clips.  (SoundScene.cpp)
void BuildSoundManager(Scene& scene);
// Camera, sun, camera manager, ball, parade ground and level manager.  (GameplayScene.cpp)
void BuildWorld(Scene& scene);
// The interface canvas with every screen, registered with the UI manager.  (ScreensScene.cpp)
void BuildScreens(Scene& scene, UIManager& ui);
// Skin templates of the four ranges, in item-number order.  (SkinCatalogue.cpp)
void BuildSkinTemplates(Scene& scene, GameManager& gm);
// Gives the animators their pose lookup over the animal models.  (AnimalPoses.cpp)
void InstallAnimalPoses();

// Contents of screens that other areas own; BuildScreens creates each screen's object (with
// its place in the drawing order and its visibility) and calls these to fill it.
class GameObject;
// The aim hint layer: power control, ring, knob, arrow, hint and circle.  (AimControls.cpp)
void BuildAimControls(Scene& scene, GameObject& playerControllerPanel);
// Level-complete, gift and shop screens.  (RewardScreens.cpp)
void BuildLevelCompleteScreen(Scene& scene, GameObject& gameWinPanel);
void BuildGiftScreen(Scene& scene, GameObject& giftPanel);
void BuildShopScreen(Scene& scene, GameObject& shopPanel);

}  // namespace wm
