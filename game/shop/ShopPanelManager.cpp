/*
 * Runs the shop screen: choosing a group hides the old one, shows the new one and puts one of its
 * skins in the showcase. SelectItemType sets the group, its size and the starting index, and
 * ShowItem slides that skin in while the last one slides out. The arrows step the same index, so
 * they need a group to be selected first, which Start does. A video's reward opens a cell in the
 * group selected when it arrives, not when it was asked for.
 */
#include "game/shop/ShopPanelManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/ads/AdsManager.h"
#include "game/core/Helper.h"
#include "game/core/SoundManager.h"
#include "game/gameplay/GameManager.h"
#include "game/shop/ShopItemType.h"

namespace wm {

namespace {
void PlayClick() {
    if (SoundManager::I) SoundManager::I->PlaySound(SoundsName::ButtonClick);
}
void Show(const Ref<GameObject>& go, bool shown) {
    if (GameObject* g = go.Get()) g->SetActive(shown);
}
}  // namespace

void ShopPanelManager::Start() {
    I = this;
    Check_For_All_Item_Open();
    // Both ball groups are hidden here because SelectItemType hides CurrentSelectedType alone
    // before it shows the new group.
    if (Regular_Ball) Regular_Ball->ShowMainObject(false);
    if (Premium_Ball) Premium_Ball->ShowMainObject(false);
    SelectItemType(Helper::Current_Ball_Type == Name(Shop_Item_Type::Reguler_Ball) ? 0 : 1);
}

void ShopPanelManager::SelectItemType(int t) {
    // Has to come before the switch, which overwrites the record of the group that was showing.
    if (CurrentSelectedType) CurrentSelectedType->ShowMainObject(false);
    switch (t) {
        case 0:
            CurrentSelectedType = Regular_Ball;
            break;
        case 1:
            CurrentSelectedType = Premium_Ball;
            break;
        case 2:
            CurrentSelectedType = Regular_Animal;
            break;
        case 3:
            CurrentSelectedType = Premium_Animal;
            break;
        default:
            break;  // any other value keeps the group shown
    }
    ShopItemType* group = CurrentSelectedType.Get();
    if (!group) {
        Debug::LogErrorf("shop: no group for type {}", t);
        return;
    }
    group->ShowMainObject(true);
    _TotalBall = group->GetTotalItem();

    int index = 0;
    // The stored skin number counts within the stored type, so another group starts at skin 0:
    // with skin 4 of type 0 stored, type 1 opens at 0. The range test guards the cast to the enum.
    if (t >= 0 && t <= 3 && Helper::Current_Ball_Type == Name(static_cast<Shop_Item_Type>(t)))
        index = Helper::Current_Ball_Skin;
    // An empty group lands here too, since index 0 is not below a total of 0.
    if (index < 0 || index >= _TotalBall) {
        Debug::LogErrorf("shop: stored ball skin {} is not in a group of {}; showing skin 0", index,
                         _TotalBall);
        index = 0;
    }
    ShowItem(index);

    Show(BallNotSelect, t > 1);
    Show(AnimalNotSelect, t < 2);
}

void ShopPanelManager::ShowItem(int n) {
    _CurrentIndex = n;
    ShopItemType* group = CurrentSelectedType.Get();
    GameObject* item = group ? group->GetItem(n) : nullptr;
    // Without the second test, showing the current skin again would give one object both slides,
    // and the later one would carry it out of view.
    if (!item || item == _OldShowItem.Get()) return;

    // A slide still running on either object gives way to the new one.
    Tweens::Kill(item->transform());
    Vec3 p = item->transform().localPosition();
    item->transform().SetLocalPosition({-kSlideDistance, p.y, kSlideDepth});
    Tweens::DOLocalMoveX(item->transform(), 0.f, kSlideSeconds);
    if (GameObject* old = _OldShowItem.Get()) {
        Tweens::Kill(old->transform());
        // The old object leaves from wherever it is, so one stopped at x -600 on its way in runs
        // on to 1200.
        Tweens::DOLocalMoveX(old->transform(), kSlideDistance, kSlideSeconds);
    }
    _OldShowItem = item;
}

void ShopPanelManager::ShowIndicator(int n) {
    if (ShopItemType* group = CurrentSelectedType.Get()) group->ShowIndicatore(n);
}

void ShopPanelManager::Check_For_All_Item_Open() {
    GameManager* gm = GameManager::I.Get();
    if (!gm) {
        Debug::LogError("shop: no game flow controller; all-open markers left as they are");
        return;
    }
    if (Regular_Ball) Regular_Ball->ShowAllItemOpen(gm->CheckIfAllRegularBallSkinOpen());
    if (Premium_Ball) Premium_Ball->ShowAllItemOpen(gm->CheckIfAllPreminumBallSkinOpen());
    if (Regular_Animal) Regular_Animal->ShowAllItemOpen(gm->CheckIfAllRegularAnimalSkinOpen());
    if (Premium_Animal) Premium_Animal->ShowAllItemOpen(gm->CheckIfAllPremiumAnimalSkinOpen());
}

void ShopPanelManager::RandomUnlock() {
    if (!AdsManager::I) {
        Debug::LogError("shop: no ad manager; random unlock unavailable");
        return;
    }
    // The ad manager survives reloads; the reward reaches this shop only while it lives.
    Ref<ShopPanelManager> self(this);
    AdsManager::I->ShowRewardAds([self](bool earned) {
        if (!earned) return;
        ShopPanelManager* shop = self.Get();
        if (!shop) {
            Debug::LogError("shop: random unlock reward arrived after the shop was gone");
            return;
        }
        if (ShopItemType* group = shop->CurrentSelectedType.Get()) group->OpenRendomItem();
    });
}

void ShopPanelManager::NextPriousButtonClick(int n) {
    PlayClick();
    // Summed in 64 bits so that no n can overflow it. Passing an end wraps to the other without
    // carrying the rest: in a group of 12, 11 + 1 and 10 + 5 both give 0, and 0 - 1 gives 11.
    int64_t next = int64_t{_CurrentIndex} + n;
    if (next >= _TotalBall)
        next = 0;
    else if (next < 0)
        next = _TotalBall - 1;
    _CurrentIndex = static_cast<int32_t>(next);
    ShowItem(_CurrentIndex);
}

void ShopPanelManager::BackButtonClick() {
    PlayClick();
    if (GameManager::I)
        GameManager::I->Restart();
    else
        Debug::LogError("shop: no game flow controller to restart");
}

}  // namespace wm
