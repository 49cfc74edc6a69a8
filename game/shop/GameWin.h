// The level-complete screen: each time it is shown it stores the win (the level counters, with
// the template wrap-around, and the gift meter's step of 20 together), reports it, may show an
// interstitial and fills the meter up to the stored step, handing over to the gift screen at
// 100; with every regular skin open it shows an emoji instead of the meter.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/graphics/Texture.h"

namespace wm {

class Image;
class Text;

class GameWin : public Behaviour {
  public:
    // Scene references.
    Ref<GameObject> _ShowGift;        // the gift meter group
    Ref<GameObject> _ShowEmoji;       // the emoji group
    Ref<GameObject> _ContinueButton;  // bound to NextButtonClick; scale 0 until it may be pressed
    Ref<Text> _PercentageText;        // "{0}%"
    Ref<Image> _FillImageParent;      // the bar's frame; nothing here touches it
    Ref<Image> _FillImage;            // the bar, filled type, 0..1
    Ref<Image> _Emoji;
    std::vector<Sprite> EmojiList;
    int32_t ItemType = 0;  // kind of the last gift drawn: 0 ball, 1 animal

    static constexpr int kPercentPerWin = 20;
    static constexpr float kStepSeconds = 0.05f;  // game time per percent
    static constexpr const char* kLevelFolder = "Levels";

    // The show sequence (see GameWin.cpp).
    void OnEnable() override;
    void NextButtonClick();

    // Whether a won level numbered `level` shows an interstitial at frequency `frequency`:
    // a multiple of it; 0 never; a negative frequency acts as its absolute value.
    static bool IsInterstitialLevel(int level, int frequency);
    // "{0}%".
    static std::string PercentText(int percent);
    // The meter stored by a win from `start`: 20 more, and 0 when that fills it (the gift).
    static int MeterAfterWin(int start);

  private:
    void SetCurrentData();
    int32_t FindRandomLockRegularSkin();
    Routine FillGift();

    // Worked out when the screen is shown, before the win is stored.
    bool allOpen_ = false;  // every regular skin open: the emoji instead of the meter
    int fillFrom_ = 0;      // the meter before the win, where the fill starts
    int emojiIndex_ = -1;   // the picture drawn from EmojiList
};

}  // namespace wm
