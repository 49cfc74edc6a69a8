// The shop screen controller: the four skin groups, the showcase that slides the chosen
// skin in, browsing with the arrows, the page dots, the ball and animal tab markers, the
// random unlock for one rewarded video, the all-open markers and the way out (a reload).
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"

namespace wm {

class ShopItemType;

class ShopPanelManager : public Behaviour {
  public:
    static inline Ref<ShopPanelManager> I;

    // The groups, by Shop_Item_Type; set in the scene.
    Ref<ShopItemType> Regular_Ball;
    Ref<ShopItemType> Premium_Ball;
    Ref<ShopItemType> Regular_Animal;
    Ref<ShopItemType> Premium_Animal;
    Ref<ShopItemType> CurrentSelectedType;  // the group shown; one of the four from the scene
    Ref<GameObject> BallNotSelect;          // shown while an animal group is selected
    Ref<GameObject> AnimalNotSelect;        // shown while a ball group is selected
    Ref<GameObject> _OldShowItem;           // display object now in the showcase
    int32_t _CurrentIndex = 0;              // skin in the showcase, within the group
    int32_t _TotalBall = 0;                 // skins in the group

    // Showcase slides: local x from -kSlideDistance to 0 (in) and to +kSlideDistance (out).
    static constexpr float kSlideDistance = 1200.f;
    static constexpr float kSlideDepth = -300.f;
    static constexpr float kSlideSeconds = 0.5f;

    // Set-up, on the first active frame after each scene load.
    void Start() override;

    void SelectItemType(int shop_Item_Type);
    void ShowItem(int n);
    void ShowIndicator(int n);
    void Check_For_All_Item_Open();
    void RandomUnlock();
    void NextPriousButtonClick(int n);
    void BackButtonClick();
};

}  // namespace wm
