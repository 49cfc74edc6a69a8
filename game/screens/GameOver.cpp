/*
 * Each time the screen is enabled, the level number from progress goes to the events manager, the
 * ad manager is asked for an interstitial, and the emoji is tweened in. A missing manager is
 * logged and the next step still runs; a missing emoji ends the sequence after both.
 */
#include "game/screens/GameOver.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/ads/AdsManager.h"
#include "game/core/Progress.h"
#include "game/services/FireBaseEventsManager.h"

namespace wm {

namespace {

// A manager missing from the scene is logged and skipped, so the screen still shows.
void ReportLoss(int level) {
    if (FireBaseEventsManager::I)
        FireBaseEventsManager::I->GameOver(level);
    else
        Debug::LogErrorf("game over: no analytics events manager; level {} not reported", level);
}

void AskForInterstitial() {
    if (AdsManager::I)
        AdsManager::I->ShowInterstitialAds();
    else
        Debug::LogError("game over: no ad manager; no interstitial asked for");
}

}  // namespace

void GameOver::OnEnable() {
    ReportLoss(progress::LevelNumber());
    AskForInterstitial();
    if (!_Emoji) {
        Debug::LogError("GameOver: no emoji image set");
        return;
    }
    Image& emoji = *_Emoji;
    // Starting from zero each time lets the pop-in replay when the screen is shown again.
    emoji.transform().SetLocalScale(Vec3::zero());
    if (!EmojiList.empty()) {
        int r = Random::Range(0, static_cast<int>(EmojiList.size()));
        emoji.sprite = EmojiList[static_cast<size_t>(r)];
    }
    Tweens::DOScale(emoji.transform(), Vec3::one(), kEmojiSeconds).SetEase(Ease::OutBack);
}

}  // namespace wm
