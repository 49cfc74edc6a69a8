// Interface sound effects and the background music. Made with the first scene and kept
// across every reload, so the music runs on across levels; the copy in each reloaded scene
// removes itself. Both audio sources live on the sound manager's own object.
#pragma once

#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"

namespace wm {

class AudioSource;

// Sound effect names. Values are fixed; five of them have no clip and play nothing.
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

    // Set in the scene: sources on this object, clips shared for the life of the process.
    Ref<AudioSource> _SoundSource;  // effects, each as a one-shot so they overlap
    Ref<AudioSource> _MusicSource;  // the music track
    AudioClipPtr _ButtonClikClip;
    AudioClipPtr _GameWinClip;
    AudioClipPtr _GameOverClip;
    AudioClipPtr _GiftOpenSound;

    // Claims the slot; the first instance survives loads and starts the music if it is on.
    void Awake() override;
    // Nothing while sound effects are off; names without a clip play nothing.
    void PlaySound(SoundsName soundname);
    // Music on: the track starts from its beginning; off: it stops at once.
    void MusicOnOff();
    void ButtonClick() { PlaySound(SoundsName::ButtonClick); }
    void GameWin() { PlaySound(SoundsName::GameWin); }
    void GameOver() { PlaySound(SoundsName::GameOver); }
    void GiftOpen() { PlaySound(SoundsName::GiftOpen); }

  private:
    AudioClipPtr ClipOf(SoundsName soundname) const;
};

}  // namespace wm
