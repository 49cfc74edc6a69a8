// The registry of screen objects, reached through UIManager::I by everything that switches
// screens, and the two scale animations of dialog panels. A fresh registry comes with every
// scene load; each one shows the fade overlay when it is enabled.
#pragma once

#include <functional>

#include "engine/core/Behaviour.h"

namespace wm {

class UIManager : public Behaviour {
  public:
    static inline Ref<UIManager> I;

    // Screen objects under the interface canvas, owned by the scene; set by the scene builder.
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

    // Sets BG's scale to 0, grows it to 1 over 0.5 s of game time (OutBack), then calls
    // OnAnimationComplete. Activates nothing. A scale animation still running on BG is
    // dropped first (without its completion).
    void PopUpAnimation(GameObject& BG, std::function<void()> OnAnimationComplete);
    // Shrinks BG from its current scale to 0 over 0.5 s (InBack), then calls
    // OnAnimationComplete. Same rule for a running animation.
    void ClosePopUpAnimation(GameObject& BG, std::function<void()> OnAnimationComplete);
};

}  // namespace wm
