#include "game/shop/GameWin.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/ads/AdsManager.h"
#include "game/core/Helper.h"
#include "game/core/SoundManager.h"
#include "game/core/UIManager.h"
#include "game/gameplay/GameManager.h"
#include "game/services/FireBaseEventsManager.h"
#include "game/shop/GiftPanel.h"

namespace wm {

namespace {
void PlaySound(SoundsName s) {
    if (SoundManager::I) SoundManager::I->PlaySound(s);
}

void Hide(const Ref<GameObject>& go) {
    if (GameObject* g = go.Get()) g->SetActive(false);
}

// Every locked regular skin of one range, in increasing order.
std::vector<int32_t> LockedRegular(const std::vector<Ref<GameObject>>& list, Shop_Item_Type type) {
    std::vector<int32_t> out;
    // The result holds list positions, which ItemName turns into the stored names; GiftPanel later
    // uses the same positions as skin numbers.
    const std::string& prefix = Helper::SkinPrefix(type);
    for (size_t i = 0; i < list.size(); ++i)
        if (!Helper::IsItemOpen(prefix, Helper::ItemName(type, static_cast<int>(i))))
            out.push_back(static_cast<int32_t>(i));
    return out;
}

// The stored meter, kept within 0..100 so a damaged value cannot stall the gifts.
int StoredPercentage() {
    int p = Helper::CurrentPercentage;
    if (p < 0 || p > 100) {
        Debug::LogErrorf("gift meter: stored value {} is outside 0..100; using {}", p,
                         std::clamp(p, 0, 100));
        p = std::clamp(p, 0, 100);
    }
    return p;
}
}  // namespace

bool GameWin::IsInterstitialLevel(int level, int frequency) {
    // A frequency of 0 never shows one; the remainder is taken in 64 bits so no stored pair
    // of values can overflow (INT_MIN % -1).
    if (frequency == 0) return false;
    // Level 6 at frequency 3 leaves 0 and shows one; level 7 leaves 1 and does not. The remainder
    // takes its sign from the level, so a frequency of -3 gives the same answers.
    return int64_t{level} % int64_t{frequency} == 0;
}

std::string GameWin::PercentText(int percent) { return fmt::format("{0}%", percent); }

int GameWin::MeterAfterWin(int start) {
    int reached = std::min(start + kPercentPerWin, 100);
    return reached == 100 ? 0 : reached;  // the gift takes a full meter and leaves it empty
}

void GameWin::OnEnable() {
    // Everything the win changes is worked out first and stored in one transaction before
    // anything is reported or shown: a quit or a kill from here on keeps the whole win, and an
    // event never reports a win the store does not hold.
    int level = Helper::CurrentLevelNumber;
    int frequency = Helper::ShowIntertisilaAdsNumber;
    GameManager* gm = GameManager::I.Get();
    if (!gm) Debug::LogError("level complete: no game flow controller; showing the meter");
    allOpen_ = gm && gm->CheckIfAllRegularBallSkinOpen() && gm->CheckIfAllRegularAnimalSkinOpen();
    fillFrom_ = allOpen_ ? 0 : StoredPercentage();
    // Drawn before the template below, in the order the screen has always drawn them.
    emojiIndex_ = allOpen_ && _Emoji.Get() && !EmojiList.empty()
                      ? Random::Range(0, static_cast<int>(EmojiList.size()))
                      : -1;
    {
        StoreTransaction together;
        // The meter's step is the value the fill ends on (0 when it hands over to the gift);
        // the fill only shows it.
        if (!allOpen_) Helper::CurrentPercentage = MeterAfterWin(fillFrom_);
        Helper::CurrentLevel += 1;
        Helper::CurrentLevelNumber += 1;
        // Past the last template every win draws a template other than the last one.
        int templates = Resources::CountFolder(kLevelFolder);
        if (Helper::CurrentLevelNumber > templates)
            Helper::CurrentLevel = templates > 1 ? Random::Range(1, templates) : 1;
    }

    // The win is reported with the number the player saw.
    if (FireBaseEventsManager::I)
        FireBaseEventsManager::I->LevelComplete(level);
    else
        Debug::LogErrorf("level complete: no analytics events manager; level {} not reported",
                         level);

    // The interstitial rule, with both values as they were before the counters moved.
    if (frequency == 0) Debug::Logf("level complete: interstitial frequency is 0; none shown");
    if (IsInterstitialLevel(level, frequency)) {
        if (AdsManager::I)
            AdsManager::I->ShowInterstitialAds();
        else
            Debug::LogError("level complete: no ad manager; no interstitial asked for");
    }

    PlaySound(SoundsName::GameWin);
    if (GameObject* b = _ContinueButton.Get()) b->transform().SetLocalScale(Vec3::zero());

    SetCurrentData();
}

// Meter or emoji, as worked out when the screen was shown.
void GameWin::SetCurrentData() {
    if (allOpen_) {
        if (GameObject* g = _ShowEmoji.Get()) g->SetActive(true);
        Hide(_ShowGift);
        if (Image* emoji = _Emoji.Get()) {
            emoji->transform().SetLocalScale(Vec3::zero());
            if (emojiIndex_ >= 0 && static_cast<size_t>(emojiIndex_) < EmojiList.size())
                emoji->sprite = EmojiList[static_cast<size_t>(emojiIndex_)];
            Tweens::DOScale(emoji->transform(), Vec3::one(), 0.5f).SetEase(Ease::OutBack);
        }
        if (GameObject* b = _ContinueButton.Get())
            Tweens::DOScale(b->transform(), Vec3::one(), 1.f).SetEase(Ease::OutBounce);
        return;
    }
    if (GameObject* g = _ShowGift.Get()) g->SetActive(true);
    Hide(_ShowEmoji);
    if (Text* t = _PercentageText.Get()) t->text = PercentText(fillFrom_);
    StartCoroutine(FillGift());
}

Routine GameWin::FillGift() {
    const int start = fillFrom_;
    if (Image* fill = _FillImage.Get()) fill->SetFillAmount(static_cast<float>(start) / 100.f);
    float a = static_cast<float>(start);
    float t = a + static_cast<float>(kPercentPerWin);
    while (a < 100.f && a < t) {
        a += 1.f;
        if (Image* fill = _FillImage.Get()) fill->SetFillAmount(a / 100.f);
        if (Text* text = _PercentageText.Get()) text->text = PercentText(static_cast<int>(a));
        co_await WaitForSeconds{kStepSeconds};
    }
    // The value reached was stored with the win's counters.
    if (static_cast<int>(a) != 100) {
        if (GameObject* b = _ContinueButton.Get())
            Tweens::DOScale(b->transform(), Vec3::one(), 1.f).SetEase(Ease::OutBounce);
        co_return;
    }

    // The fifth win since the last gift: the gift screen takes over.
    int32_t n = FindRandomLockRegularSkin();
    UIManager* ui = UIManager::I.Get();
    if (!ui) {
        Debug::LogError("level complete: no UI manager; the gift screen cannot be shown");
        co_return;
    }
    Hide(ui->GamePlayPanel);
    Hide(ui->HomePanel);
    Hide(ui->GameWinPanel);  // ends this routine once this step is done
    GameObject* giftScreen = ui->GiftPanel.Get();
    if (!giftScreen) {
        Debug::LogError("level complete: the scene has no gift screen");
        co_return;
    }
    giftScreen->SetActive(true);
    if (GiftPanel* gift = giftScreen->GetComponent<GiftPanel>())
        gift->SetGift(ItemType, n);
    else
        Debug::LogError("level complete: the gift screen has no GiftPanel behaviour");
}

// The kind is drawn first and the skin second, so while both kinds have locked skins each kind has
// an even chance, however many skins it has left.
int32_t GameWin::FindRandomLockRegularSkin() {
    GameManager* gm = GameManager::I.Get();
    std::vector<int32_t> balls, animals;
    if (gm) {
        balls = LockedRegular(gm->RegularBallPrefabs, Shop_Item_Type::Reguler_Ball);
        animals = LockedRegular(gm->RegularAnimalsList, Shop_Item_Type::Reguler_Animal);
    }
    int32_t k = Random::Range(0, 2);
    ItemType = k;
    if (balls.empty() && animals.empty()) return -1;
    const std::vector<int32_t>* chosen = nullptr;
    if (k == 1) {
        chosen = !animals.empty() ? &animals : &balls;
        // An empty kind gives way to the other and ItemType follows. With balls 2 and 5 locked, no
        // animal locked and a draw of 1, the type becomes 0 and the result is 2 or 5.
        if (animals.empty()) ItemType = 0;
    } else {
        chosen = !balls.empty() ? &balls : &animals;
        if (balls.empty()) ItemType = 1;
    }
    int p = Random::Range(0, static_cast<int>(chosen->size()));
    return (*chosen)[static_cast<size_t>(p)];
}

void GameWin::NextButtonClick() {
    PlaySound(SoundsName::ButtonClick);
    // The counters were stored in OnEnable, so the reloaded scene starts from the new level.
    SceneManager::LoadScene(SceneManager::GetActiveSceneName());
}

}  // namespace wm
