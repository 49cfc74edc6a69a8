// The shop catalogue: one skin group (ShopItemType) with its pages of cells, page dots,
// all-open marker and showcase display objects; one cell (ShopItems) per skin with its lock,
// in-use and video-count marks; and the badge (VedioAdsImage) that shows whether a rewarded
// video is ready. All references are scene objects set by the scene builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "game/core/SkinRange.h"

namespace wm {

class Image;
class Text;
class ScrollSnap;
class ShopItems;

class ShopItemType : public Behaviour {
  public:
    Ref<GameObject> _MainObject;          // pages, dots, markers, buttons of the group
    Ref<GameObject> _RandomUnlockButton;  // not touched by the group's own operations
    Ref<GameObject> _AllItemOpen;         // shown when every skin of the group is open
    Ref<GameObject> _ScrollIndicatore;    // parent of the page dots, one child per page
    Ref<ScrollSnap> _ScrollSnap;
    std::vector<Ref<Image>> _ScrollIndicatoreImage;  // filled from _ScrollIndicatore's children
    std::vector<Ref<ShopItems>> ShopItemList;        // the cells, in item-number order
    std::vector<Ref<GameObject>> ItemObject;         // showcase display objects, by skin

    static constexpr int kCellsPerPage = 6;
    static constexpr Color kDotOn{1, 1, 1, 1};
    static constexpr Color kDotOff{0, 0.15f, 0.2f, 1};

    void Awake() override;

    void ShowMainObject(bool show);
    void ShowAllItemOpen(bool show);
    // Jumps the pages to skin n's page and answers its display object (null when n is not
    // a skin of the group).
    GameObject* GetItem(int n);
    // Lights dot n and darkens the others; an n outside the dots darkens them all.
    void ShowIndicatore(int n);
    // Opens one random cell that has not found its skin open.
    void OpenRendomItem();
    int GetTotalItem() const { return static_cast<int>(ItemObject.size()); }
};

class ShopItems : public Behaviour {
  public:
    int32_t ItemNumber = 0;
    Ref<GameObject> _SelectImage;  // in-use mark
    Ref<GameObject> _LockImage;
    Ref<GameObject> _BallImage;    // the skin's picture; never changed here
    Ref<GameObject> _BottomImage;  // video-count bar of a locked premium cell
    Ref<Text> WatchVedioCount;     // "({0}/{1})"
    Shop_Item_Type Item_Type = Shop_Item_Type::Reguler_Ball;
    bool IsOpen = false;  // set once the cell found its skin open; never cleared
    std::string Name;     // e.g. "Primimum_Ball3"
    std::string Item;     // the item-open key prefix

    static constexpr int kVideosToOpen = 3;

    void OnEnable() override;
    void OnDisable() override;
    void SelectButtonClick();
    void OpenThisItem();

    // "({0}/{1})" with the watched count and the videos needed.
    static std::string VideoCountText(int watched);

  private:
    void SetData();
    bool IsPremium() const;
    Event<>::Token selectionToken_ = 0;
};

class VedioAdsImage : public Behaviour {
  public:
    Ref<GameObject> VedioImage;   // shown while a rewarded video is ready
    Ref<GameObject> ReloadImage;  // shown while none is

    void OnEnable() override;
    void OnDisable() override;
    void CheckForAddLoad();

  private:
    Event<>::Token token_ = 0;
};

}  // namespace wm
