// The registry of screen objects, and the pop-up animations of dialog panels.
#pragma once

#include <functional>

#include "engine/core/Behaviour.h"

namespace wm {

class UIManager : public Behaviour {
  public:
    static inline Ref<UIManager> I;

    Ref<GameObject> HomePanel;
    Ref<GameObject> GamePlayPanel;
    Ref<GameObject> GameWinPanel;
    Ref<GameObject> PlayerControllerPanel;
    Ref<GameObject> GameOverPanel;
    Ref<GameObject> SettingPanel;
    Ref<GameObject> CoinPanel;
    Ref<GameObject> ShopPanel;
    Ref<GameObject> GiftPanel;
    Ref<GameObject> FadeOutPanel;
    Ref<GameObject> BanerAdsPanel;

    void Awake() override;
    void OnEnable() override;

    // Grows BG from nothing to full size (0.5 s, OutBack), then calls OnAnimationComplete.
    void PopUpAnimation(GameObject& BG, std::function<void()> OnAnimationComplete);
    // Shrinks BG to nothing (0.5 s, InBack), then calls OnAnimationComplete.
    void ClosePopUpAnimation(GameObject& BG, std::function<void()> OnAnimationComplete);
};

}  // namespace wm
