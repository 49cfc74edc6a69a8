/*
 * Keeps the shop's cells, their groups and the video badge in step with what Helper stores. A cell
 * redraws its marks from that store, and a click on it either puts an open skin to use or plays a
 * video towards a locked premium one. Enabled cells listen to
 * Helper::Current_Selected_Item_Change, so choosing in one redraws the others. OpenThisItem writes
 * the store first, then runs the click path, which raises that event.
 */
#include "game/shop/ShopItemType.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "game/ads/AdsManager.h"
#include "game/core/Helper.h"
#include "game/core/SoundManager.h"
#include "game/shop/ScrollSnap.h"
#include "game/shop/ShopPanelManager.h"

namespace wm {

namespace {
void Show(const Ref<GameObject>& go, bool shown) {
    if (GameObject* g = go.Get()) g->SetActive(shown);
}

void PlayClick() {
    if (SoundManager::I) SoundManager::I->PlaySound(SoundsName::ButtonClick);
}

bool IsBall(Shop_Item_Type t) {
    return t == Shop_Item_Type::Reguler_Ball || t == Shop_Item_Type::Primimum_Ball;
}
}  // namespace

// ---------------------------------------------------------------- group

void ShopItemType::Awake() {
    _ScrollIndicatoreImage.clear();
    GameObject* dots = _ScrollIndicatore.Get();
    if (!dots) return;
    for (Transform* child : dots->transform().children()) {
        Image* img = child->gameObject().GetComponent<Image>();
        if (!img) Debug::LogErrorf("{}: page dot '{}' has no image", name(), child->name());
        // A child without an image still adds an empty entry, so entry i stays the dot of page i;
        // ShowIndicatore skips the empty ones.
        _ScrollIndicatoreImage.emplace_back(img);
    }
}

void ShopItemType::ShowMainObject(bool show) { Show(_MainObject, show); }

void ShopItemType::ShowAllItemOpen(bool show) { Show(_AllItemOpen, show); }

GameObject* ShopItemType::GetItem(int n) {
    if (n < 0 || n >= GetTotalItem()) {
        Debug::LogErrorf("{}: no skin {} in a group of {}", name(), n, GetTotalItem());
        return nullptr;
    }
    // Whole division finds the page: skins 0 to 5 are on page 0, skin 13 on 13 / 6 = 2.
    if (ScrollSnap* snap = _ScrollSnap.Get()) snap->MoveToIndex(n / kCellsPerPage);
    return ItemObject[static_cast<size_t>(n)].Get();
}

void ShopItemType::ShowIndicatore(int n) {
    for (size_t i = 0; i < _ScrollIndicatoreImage.size(); ++i)
        if (Image* dot = _ScrollIndicatoreImage[i].Get())
            dot->color = static_cast<int>(i) == n ? kDotOn : kDotOff;
}

void ShopItemType::OpenRendomItem() {
    std::vector<ShopItems*> locked;
    for (auto& ref : ShopItemList)
        if (ShopItems* cell = ref.Get(); cell && !cell->IsOpen) locked.push_back(cell);
    // An empty list has no valid index, so it leaves before the draw; p must stay below the list's
    // size.
    if (locked.empty()) return;
    int p = Random::Range(0, static_cast<int>(locked.size()));
    locked[static_cast<size_t>(p)]->OpenThisItem();
}

// ---------------------------------------------------------------- cell

std::string ShopItems::VideoCountText(int watched) {
    return fmt::format("({0}/{1})", watched, kVideosToOpen);
}

bool ShopItems::IsPremium() const {
    return Item_Type == Shop_Item_Type::Primimum_Ball ||
           Item_Type == Shop_Item_Type::Priminum_Animal;
}

void ShopItems::OnEnable() {
    Item = Helper::SkinPrefix(Item_Type);
    Name = Helper::ItemName(Item_Type, ItemNumber);
    // A zero token means not subscribed, which keeps one subscription per cell; the callback holds
    // a handle, not a bare pointer, so it can tell that the cell has gone.
    if (!selectionToken_)
        selectionToken_ =
            Helper::Current_Selected_Item_Change.Subscribe([self = Ref<ShopItems>(this)] {
                if (ShopItems* cell = self.Get()) cell->SetData();
            });
    SetData();
}

void ShopItems::OnDisable() {
    Helper::Current_Selected_Item_Change.Unsubscribe(selectionToken_);
    selectionToken_ = 0;
}

void ShopItems::SetData() {
    // All marks go off first, so a refresh also clears a tick or lock that no longer holds.
    Show(_LockImage, false);
    Show(_SelectImage, false);
    Show(_BottomImage, false);
    if (!Helper::IsItemOpen(Item, Name)) {
        Show(_LockImage, true);
        if (IsPremium()) {
            Show(_BottomImage, true);
            if (Text* t = WatchVedioCount.Get())
                t->text = VideoCountText(Helper::TotalWatchVideo(Name));
        }
        return;
    }
    IsOpen = true;
    if (!IsBall(Item_Type)) return;  // there is no animal in use
    // Type and number must both match, since a regular and a premium ball can share a number.
    bool inUse = Helper::Current_Ball_Type == ::wm::Name(Item_Type) &&
                 Helper::Current_Ball_Skin == ItemNumber;
    Show(_SelectImage, inUse);
}

void ShopItems::SelectButtonClick() {
    PlayClick();
    if (ShopPanelManager::I) ShopPanelManager::I->ShowItem(ItemNumber);
    if (Helper::IsItemOpen(Item, Name)) {
        if (IsBall(Item_Type)) {
            Helper::Current_Ball_Type = ::wm::Name(Item_Type);
            Helper::Current_Ball_Skin = ItemNumber;
        }
        // Raised for animals too, though no choice is stored for them: it makes the cells run
        // SetData, so one just opened loses its lock and sets IsOpen.
        Helper::Current_Selected_Item_Change.Invoke();
        return;
    }
    if (!IsPremium() || !Helper::AdsIsLoaded) return;
    if (!AdsManager::I) {
        Debug::LogError("shop: no ad manager; the premium video is not shown");
        return;
    }
    // The ad manager outlives this cell (it survives reloads): the reward finds the cell
    // again through its handle, and counts the video even if the cell has gone meanwhile.
    Ref<ShopItems> self(this);
    std::string item = Item, name = Name;
    AdsManager::I->ShowRewardAds([self, item, name](bool earned) {
        if (!earned) return;
        // Counted before it is read, so watched includes this video: after two earlier ones it is
        // 3 and the skin opens.
        Helper::IncressWatchVideoCount(name);
        int watched = Helper::TotalWatchVideo(name);
        ShopItems* cell = self.Get();
        if (!cell) {
            Debug::Logf("shop: video for {} counted after its cell was gone ({} of {})", name,
                        watched, kVideosToOpen);
            if (watched >= kVideosToOpen) Helper::MakeThisItemOpen(item, name);
            return;
        }
        if (watched >= kVideosToOpen) {
            cell->OpenThisItem();
        } else if (Text* t = cell->WatchVedioCount.Get()) {
            t->text = VideoCountText(watched);
        }
    });
}

void ShopItems::OpenThisItem() {
    // The store must change first: SelectButtonClick asks it whether the skin is open, and would
    // take the locked path, without selecting, if it still said no.
    Helper::MakeThisItemOpen(Item, Name);
    SelectButtonClick();
    if (ShopPanelManager::I) ShopPanelManager::I->Check_For_All_Item_Open();
}

// ---------------------------------------------------------------- badge

void VedioAdsImage::OnEnable() {
    // The flag is read at once, since the event tells only of later changes.
    CheckForAddLoad();
    if (!token_)
        token_ = Helper::VedioAdsLoaded.Subscribe([self = Ref<VedioAdsImage>(this)] {
            if (VedioAdsImage* badge = self.Get()) badge->CheckForAddLoad();
        });
}

void VedioAdsImage::OnDisable() {
    Helper::VedioAdsLoaded.Unsubscribe(token_);
    token_ = 0;
}

void VedioAdsImage::CheckForAddLoad() {
    bool ready = Helper::AdsIsLoaded;
    Show(VedioImage, ready);
    Show(ReloadImage, !ready);
}

}  // namespace wm
