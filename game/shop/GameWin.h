// The level-complete screen: each time it is shown it reports the win, may show an
// interstitial, advances the level counters (with the template wrap-around) and fills the
// gift meter by 20, handing over to the gift screen at 100; with every regular skin open it
// shows an emoji instead of the meter.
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

  private:
    void SetCurrentData();
    int32_t FindRandomLockRegularSkin();
    Routine FillGift();
};

}  // namespace wm
