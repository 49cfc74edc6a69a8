/*
 * Presents a drawn skin and opens it in return for a rewarded advert. Once the panel is shown,
 * SetGift runs a chain in which each step starts the next: the item pops in, the glow grows, then
 * EnableButtons offers the choice. Watching leads through the reward callback to OpenGift and the
 * Continue button; declining restarts with the skin still locked. The stored part sits in
 * OpenGiftSkin, outside the class, so that a reward can be honoured without the panel.
 */
#include "game/shop/GiftPanel.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/ads/AdsManager.h"
#include "game/core/GameManager.h"
#include "game/core/Helper.h"
#include "game/screens/SoundManager.h"
#include "game/services/RateUs.h"

namespace wm {

namespace {
void SetShown(const Ref<GameObject>& go, bool shown) {
    if (GameObject* g = go.Get()) g->SetActive(shown);
}
void SetScale(const Ref<GameObject>& go, Vec3 s) {
    if (GameObject* g = go.Get()) g->transform().SetLocalScale(s);
}
}  // namespace

// Type 0 is a ball and anything else an animal. A ball is also put in use, an animal is only
// opened. A negative number, or one past the end of the list, returns false and stores nothing;
// without a GameManager there is no list to check against, so only negative numbers are refused.
bool OpenGiftSkin(int itemType, int number) {
    bool animal = itemType != 0;
    GameManager* gm = GameManager::I.Get();
    size_t count =
        gm ? (animal ? gm->RegularAnimalsList.size() : gm->RegularBallPrefabs.size()) : 0;
    if (number < 0 || (gm && static_cast<size_t>(number) >= count)) {
        Debug::LogErrorf("gift: {} skin {} does not exist; nothing opened",
                         animal ? "animal" : "ball", number);
        return false;
    }
    StoreTransaction together;  // the skin and the ball in use land together
    if (animal) {
        Helper::MakeThisItemOpen(Helper::AnimalSkin,
                                 Helper::ItemName(Shop_Item_Type::Reguler_Animal, number));
    } else {
        Helper::MakeThisItemOpen(Helper::BallSkin,
                                 Helper::ItemName(Shop_Item_Type::Reguler_Ball, number));
        Helper::Current_Ball_Skin = number;
        Helper::Current_Ball_Type = Name(Shop_Item_Type::Reguler_Ball);
    }
    return true;
}

void GiftPanel::OnEnable() {
    SetShown(ContinueButton, false);
    // These stay active at scale zero, so that the later tweens can grow them into view.
    SetScale(WatchVedioButton, Vec3::zero());
    SetScale(NothanksButton, Vec3::zero());
    SetScale(BgGlow, Vec3::zero());
}

void GiftPanel::OnDisable() {
    if (GameObject* item = ItemObject.Get()) Tweens::Kill(*item);
    // The glow's spin repeats without end, so it would not stop by itself when the panel is
    // hidden.
    if (GameObject* glow = BgGlow.Get()) Tweens::Kill(*glow);
}

void GiftPanel::SetGift(int itemType, int itemNumber) {
    CurrentGitSkinNumber = itemNumber;
    ItemType = itemType;
    auto& list = itemType != 0 ? RegularAnimalList : RegularBallList;
    // Cleared first, so a number outside the list, such as the -1 of an empty draw, does not leave
    // the previous gift's object in place.
    ItemObject = nullptr;
    if (itemNumber >= 0 && static_cast<size_t>(itemNumber) < list.size())
        ItemObject = list[static_cast<size_t>(itemNumber)];
    else
        Debug::LogErrorf("gift: no display object for {} {}", itemType != 0 ? "animal" : "ball",
                         itemNumber);

    // The tweens finish in later frames, so their callbacks hold a Ref and look the panel up again
    // each time.
    Ref<GiftPanel> self(this);
    auto glowIn = [self] {
        GiftPanel* p = self.Get();
        GameObject* glow = p ? p->BgGlow.Get() : nullptr;
        // A scene without a glow goes straight to the buttons; otherwise the player would have no
        // way on.
        if (!glow) {
            if (p) p->EnableButtons();
            return;
        }
        Tweens::DOScale(glow->transform(), Vec3::one(), kGlowSeconds)
            .SetEase(Ease::Linear)
            .OnComplete([self] {
                GiftPanel* q = self.Get();
                if (!q) return;
                // Called before the glow is looked up again, so the buttons come even if it has
                // gone.
                q->EnableButtons();
                // A turn to 360 ends where it began, so it needs FastBeyond360 to go all the way
                // round; for the same reason each restart joins the last without a jump.
                if (GameObject* g = q->BgGlow.Get())
                    Tweens::DOLocalRotate(g->transform(), {0, 0, 360}, kSpinSeconds,
                                          RotateMode::FastBeyond360)
                        .SetEase(Ease::Linear)
                        .SetLoops(-1, LoopType::Restart);
            });
    };

    GameObject* item = ItemObject.Get();
    if (!item) {
        // With nothing to pop in, the chain starts at the glow.
        glowIn();
        return;
    }
    item->SetActive(true);
    // Read before the next line sets the scale to zero, or the pop would have zero as its target.
    authoredScale_ = item->transform().localScale();
    item->transform().SetLocalScale(Vec3::zero());
    Tweens::DOScale(item->transform(), authoredScale_, kPopSeconds)
        .SetEase(Ease::OutBounce)
        .OnComplete(glowIn);
}

void GiftPanel::EnableButtons() {
    // The routine is started on the RateUs object, so hiding this panel does not end a review in
    // progress.
    if (RateUs* review = RateUs::I.Get())
        review->StartCoroutine(review->RateUsNow());
    else
        Debug::LogError("gift: no review prompt in the scene; no review asked for");
    if (GameObject* w = WatchVedioButton.Get())
        Tweens::DOScale(w->transform(), Vec3::one(), kWatchSeconds).SetEase(Ease::OutBounce);
    if (GameObject* n = NothanksButton.Get())
        Tweens::DOScale(n->transform(), Vec3::one(), kNoThanksSeconds)
            .SetEase(Ease::Linear)
            .SetDelay(kNoThanksDelay);
}

void GiftPanel::WatchVideoButtonClick() {
    // With no advert loaded the press does nothing and the buttons stay as they are.
    if (!Helper::AdsIsLoaded) return;
    if (!AdsManager::I) {
        Debug::LogError("gift: no ad manager; the video is not shown");
        return;
    }
    // The ad manager outlives this screen; a reward that arrives after a reload still opens
    // the gift the player paid for.
    Ref<GiftPanel> self(this);
    // Copied at the press, because the panel's fields cannot be read once it is gone.
    int type = ItemType, number = CurrentGitSkinNumber;
    AdsManager::I->ShowRewardAds([self, type, number](bool earned) {
        if (!earned) return;
        // While the panel lives, OpenGift both stores the skin and updates the screen; afterwards
        // only the storing is left to do.
        if (GiftPanel* p = self.Get()) {
            p->OpenGift();
        } else {
            Debug::Log("gift: reward arrived after the gift screen was gone; opening the gift");
            OpenGiftSkin(type, number);
        }
    });
}

void GiftPanel::OpenGift() {
    if (SoundManager::I) SoundManager::I->PlaySound(SoundsName::GiftOpen);
    OpenGiftSkin(ItemType, CurrentGitSkinNumber);
    // Both choices go and Continue takes their place, so the opened gift cannot be claimed again
    // or declined.
    SetShown(WatchVedioButton, false);
    SetShown(NothanksButton, false);
    SetShown(ContinueButton, true);
    if (Text* h = HeaderText.Get()) h->text = kOpenedHeader;
    SetShown(Partical, true);
}

void GiftPanel::NothankButtonClick() {
    // FillGift has already set the meter back to 0, so a declined gift has to be earned again from
    // the start.
    if (GameManager::I) GameManager::I->Restart();
}

void GiftPanel::ContinueButtonClick() {
    // OpenGift has stored the skin by now, so there is nothing left to save.
    if (GameManager::I) GameManager::I->Restart();
}

}  // namespace wm
