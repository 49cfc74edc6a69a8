// The rewards and shop part of the driver's `state`: the gift meter of the level-complete
// screen, the gift screen, and the shop (group shown, showcase, page, open and in-use skins).
#include <array>

#include "app/Driver.h"
#include "app/Setup.h"
#include "engine/ui/Graphic.h"
#include "game/core/Helper.h"
#include "game/core/UIManager.h"
#include "game/gameplay/GameManager.h"
#include "game/shop/GameWin.h"
#include "game/shop/GiftPanel.h"
#include "game/shop/ScrollSnap.h"
#include "game/shop/ShopItemType.h"
#include "game/shop/ShopPanelManager.h"

namespace wm {

namespace {

// ShopSection pairs these with its `groups` array by index, so both must keep the same order.
constexpr std::array<Shop_Item_Type, 4> kTypes{
    Shop_Item_Type::Reguler_Ball, Shop_Item_Type::Primimum_Ball, Shop_Item_Type::Reguler_Animal,
    Shop_Item_Type::Priminum_Animal};

// Takes a pointer to a UIManager member, so one function serves each screen. Null can mean no
// UIManager, an empty panel reference or a panel without the component; callers treat the three
// alike.
template <class T>
T* ScreenBehaviour(Ref<GameObject> UIManager::*screen) {
    if (!UIManager::I) return nullptr;
    GameObject* go = ((*UIManager::I).*screen).Get();
    return go ? go->GetComponent<T>() : nullptr;
}

// An empty reference counts as hidden, and so does an object under an inactive parent.
bool Shown(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }
// Only x is read, so this stands for the whole scale just when the object is scaled evenly. A
// missing object gives 0, the same as one shrunk to nothing.
float ScaleOf(const Ref<GameObject>& go) { return go ? go->transform().localScale().x : 0.f; }

// Points into the manager's own list and copies nothing. Null is returned only for a value outside
// the four cases.
const std::vector<Ref<GameObject>>* SkinList(GameManager& gm, Shop_Item_Type t) {
    switch (t) {
        case Shop_Item_Type::Reguler_Ball:
            return &gm.RegularBallPrefabs;
        case Shop_Item_Type::Primimum_Ball:
            return &gm.PremiumBallPrefabs;
        case Shop_Item_Type::Reguler_Animal:
            return &gm.RegularAnimalsList;
        case Shop_Item_Type::Priminum_Animal:
            return &gm.PreminumAnimalsList;
    }
    return nullptr;
}

nlohmann::json MeterSection() {
    nlohmann::json j{{"CurrentPercentage", static_cast<int>(Helper::CurrentPercentage)},
                     {"shown", false}};
    // Without the level-complete screen the section ends here with just its first two keys, so a
    // reader must not count on the others.
    GameWin* win = ScreenBehaviour<GameWin>(&UIManager::GameWinPanel);
    if (!win) return j;
    j["shown"] = win->gameObject().activeInHierarchy();
    j["gift"] = Shown(win->_ShowGift);
    j["emoji"] = Shown(win->_ShowEmoji);
    j["fill"] = win->_FillImage ? win->_FillImage->fillAmount() : 0.f;
    j["text"] = win->_PercentageText ? win->_PercentageText->text : "";
    j["continueScale"] = ScaleOf(win->_ContinueButton);
    // What the stars count, as the screen says it.
    j["starsCaption"] = "";
    // The caption is found by its object's name: rename "StarsCaption" in the scene and this stays
    // empty. If several match, the last one wins.
    for (Text* t : win->gameObject().GetComponentsInChildren<Text>(true))
        if (t->gameObject().name() == "StarsCaption") j["starsCaption"] = t->text;
    return j;
}

nlohmann::json GiftSection() {
    nlohmann::json j{{"shown", false}};
    GiftPanel* gift = ScreenBehaviour<GiftPanel>(&UIManager::GiftPanel);
    if (!gift) return j;
    j["shown"] = gift->gameObject().activeInHierarchy();
    j["ItemType"] = gift->ItemType;
    j["CurrentGitSkinNumber"] = gift->CurrentGitSkinNumber;
    // A default-constructed json is null, which tells "no item" apart from an item with an empty
    // name.
    j["item"] = gift->ItemObject ? nlohmann::json(gift->ItemObject->name()) : nlohmann::json();
    j["header"] = gift->HeaderText ? gift->HeaderText->text : "";
    auto button = [](const Ref<GameObject>& b) {
        return nlohmann::json{{"shown", Shown(b)}, {"scale", ScaleOf(b)}};
    };
    j["watch"] = button(gift->WatchVedioButton);
    // What the watch button says: "OPEN" with a video ready, "NO VIDEO YET" without.
    j["watch"]["label"] = "";
    // Again a lookup by object name: the label is the text of a child called "Text" under the
    // watch button.
    if (GameObject* w = gift->WatchVedioButton.Get())
        for (Text* t : w->GetComponentsInChildren<Text>(true))
            if (t->gameObject().name() == "Text") j["watch"]["label"] = t->text;
    j["noThanks"] = button(gift->NothanksButton);
    j["continue"] = button(gift->ContinueButton);
    j["glowScale"] = ScaleOf(gift->BgGlow);
    return j;
}

// Has two parts: what is open and in use, which needs no shop screen, and then what the shop
// shows, which is left out when the panel or its component is missing.
nlohmann::json ShopSection() {
    nlohmann::json j{{"shown", false}};
    // Open skins and the ball in use, from the store, whether or not the shop is up.
    if (GameManager* gm = GameManager::I.Get()) {
        nlohmann::json open = nlohmann::json::object(), videos = nlohmann::json::object();
        for (Shop_Item_Type t : kTypes) {
            nlohmann::json list = nlohmann::json::array();
            // The result is used without a null check because kTypes holds only types that
            // SkinList handles.
            size_t n = SkinList(*gm, t)->size();
            for (size_t i = 0; i < n; ++i) {
                std::string item = Helper::ItemName(t, static_cast<int>(i));
                // The position in the prefab list is also the item's number, so [0, 2] means the
                // first and third skins of that type are open.
                if (Helper::IsItemOpen(Helper::SkinPrefix(t), item)) list.push_back(i);
                // Only items with at least one video watched are listed; a missing name means
                // zero.
                if (int v = Helper::TotalWatchVideo(item); v > 0) videos[item] = v;
            }
            open[std::string(Name(t))] = list;
        }
        j["open"] = open;
        j["videos"] = videos;
    }
    j["inUse"] = {{"type", Helper::Current_Ball_Type.value()},
                  {"skin", static_cast<int>(Helper::Current_Ball_Skin)}};

    ShopPanelManager* shop = ScreenBehaviour<ShopPanelManager>(&UIManager::ShopPanel);
    if (!shop) return j;
    j["shown"] = shop->gameObject().activeInHierarchy();
    const std::array<const Ref<ShopItemType>*, 4> groups{
        &shop->Regular_Ball, &shop->Premium_Ball, &shop->Regular_Animal, &shop->Premium_Animal};
    nlohmann::json allOpen = nlohmann::json::array();
    for (size_t i = 0; i < groups.size(); ++i) {
        ShopItemType* g = groups[i]->Get();
        if (!g) continue;
        // `group` is written only when the selected type is one of the four, so the key may be
        // absent.
        if (g == shop->CurrentSelectedType.Get()) j["group"] = Name(kTypes[i]);
        if (Shown(g->_AllItemOpen)) allOpen.push_back(Name(kTypes[i]));
    }
    j["allOpen"] = allOpen;
    j["showcase"] = {{"index", shop->_CurrentIndex},
                     {"item", shop->_OldShowItem ? nlohmann::json(shop->_OldShowItem->name())
                                                 : nlohmann::json()},
                     {"total", shop->_TotalBall}};
    j["tabs"] = {{"BallNotSelect", Shown(shop->BallNotSelect)},
                 {"AnimalNotSelect", Shown(shop->AnimalNotSelect)}};
    // Page, dot and counts describe the selected group alone. Without a selection they are absent,
    // and without a ScrollSnap only the page keys are.
    if (ShopItemType* g = shop->CurrentSelectedType.Get()) {
        if (ScrollSnap* s = g->_ScrollSnap.Get()) {
            j["page"] = s->CurrentIndex();
            j["pages"] = s->LayoutElementCount();
            j["snapping"] = s->isLerping;
        }
        // The dot is recognised by its exact colour: with the third one lit this gives 2, with
        // none lit -1. Comparing it with `page` shows whether the indicator follows the scroll.
        int lit = -1;
        for (size_t i = 0; i < g->_ScrollIndicatoreImage.size(); ++i)
            if (Image* dot = g->_ScrollIndicatoreImage[i].Get();
                dot && dot->color == ShopItemType::kDotOn)
                lit = static_cast<int>(i);
        j["dot"] = lit;
        nlohmann::json counts = nlohmann::json::object();
        // Only cells whose bottom image is visible are listed, keyed by the cell's Name; a second
        // cell with the same Name would overwrite the first.
        for (auto& ref : g->ShopItemList)
            if (ShopItems* cell = ref.Get();
                cell && cell->_BottomImage && Shown(cell->_BottomImage))
                counts[cell->Name] = cell->WatchVedioCount ? cell->WatchVedioCount->text : "";
        j["counts"] = counts;
    }
    return j;
}

}  // namespace

// The sections need nothing from the game object: each `state` reads UIManager, GameManager and
// Helper afresh, so they keep working when a scene load replaces the screens.
void AddShopToDriver(Driver& d, GameApp&) {
    d.AddStateSection("meter", MeterSection);
    d.AddStateSection("gift", GiftSection);
    d.AddStateSection("shop", ShopSection);
}

}  // namespace wm
