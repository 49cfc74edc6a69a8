// The gift screen: presents a random locked regular skin with a bouncing entrance and a
// spinning glow, asks for a review, and offers to open it for one rewarded video or to
// decline; either way the player leaves through a reload of the scene.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"

namespace wm {

class Text;

class GiftPanel : public Behaviour {
  public:
    // Scene references.
    Ref<GameObject> SpawnPoint;  // a place marker; nothing reads it
    Ref<GameObject> BgGlow;      // grows in behind the gift, then spins for ever
    Ref<GameObject> WatchVedioButton;
    Ref<GameObject> NothanksButton;
    Ref<GameObject> ContinueButton;
    Ref<GameObject> Partical;  // celebration, shown on opening
    Ref<Text> HeaderText;
    // Display objects, index-aligned with the game flow controller's regular skin lists;
    // inactive until offered.
    std::vector<Ref<GameObject>> RegularBallList;
    std::vector<Ref<GameObject>> RegularAnimalList;
    Ref<GameObject> ItemObject;  // the offered skin's display object
    int32_t CurrentGitSkinNumber = 0;
    int32_t ItemType = 0;  // 0 ball, anything else animal

    static constexpr float kPopSeconds = 0.5f;
    static constexpr float kGlowSeconds = 0.5f;
    static constexpr float kSpinSeconds = 5.f;
    static constexpr float kWatchSeconds = 1.f;
    static constexpr float kNoThanksDelay = 2.f;
    static constexpr float kNoThanksSeconds = 1.f;
    static constexpr const char* kOpenedHeader = "CONGRATULATIONS";

    void OnEnable() override;
    void OnDisable() override;

    // Starts the presentation of skin `itemNumber` of kind `itemType`.
    void SetGift(int itemType, int itemNumber);
    void EnableButtons();
    void WatchVideoButtonClick();
    void NothankButtonClick();
    void ContinueButtonClick();
    void OpenGift();

  private:
    Vec3 authoredScale_ = Vec3::one();
};

// Opens regular skin `number` of kind `itemType` (0 ball, else animal) in the store; a ball
// also becomes the ball in use. False (and an error) for a number that names no skin.
bool OpenGiftSkin(int itemType, int number);

}  // namespace wm
