// Interface sound effects and the background music. Made with the first scene and kept
// across every reload, so the music runs on across levels.
#pragma once

#include <string_view>

#include "engine/core/Behaviour.h"

namespace wm {

enum class SoundsName {
    ButtonClick = 0,
    GameWin = 1,
    GameOver = 2,
    Ballhit = 3,
    BallCollect = 4,
    BallPluse = 5,
    BallMinus = 6,
    GiftOpen = 7,
    LevelUp = 8,
};
std::string_view Name(SoundsName s);

class SoundManager : public Behaviour {
  public:
    static inline Ref<SoundManager> I;

    void Awake() override;
    void PlaySound(SoundsName soundname);
    void MusicOnOff();
    void ButtonClick() { PlaySound(SoundsName::ButtonClick); }
    void GameWin() { PlaySound(SoundsName::GameWin); }
    void GameOver() { PlaySound(SoundsName::GameOver); }
    void GiftOpen() { PlaySound(SoundsName::GiftOpen); }
};

}  // namespace wm
