#include "game/core/SoundManager.h"

#include <array>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/Progress.h"

namespace wm {

std::string_view Name(SoundsName s) {
    // Indexed by enum value, so the order must match SoundsName.
    static constexpr std::array<std::string_view, 9> names{
        "ButtonClick", "GameWin",   "GameOver", "Ballhit", "BallCollect",
        "BallPluse",   "BallMinus", "GiftOpen", "LevelUp"};
    int i = static_cast<int>(s);
    return i >= 0 && i < 9 ? names[static_cast<size_t>(i)] : "Unknown";
}

void SoundManager::Awake() {
    if (!I) {
        I = this;
        DontDestroyOnLoad(gameObject());
        // Reads _MusicSource, so the source must be set before Awake runs; otherwise an error is
        // logged and no music starts.
        MusicOnOff();
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

AudioClipPtr SoundManager::ClipOf(SoundsName soundname) const {
    switch (soundname) {
        case SoundsName::ButtonClick:
            return _ButtonClikClip;
        case SoundsName::GameWin:
            return _GameWinClip;
        case SoundsName::GameOver:
            return _GameOverClip;
        case SoundsName::GiftOpen:
            return _GiftOpenSound;
        default:
            return nullptr;
    }
}

void SoundManager::PlaySound(SoundsName soundname) {
    if (!progress::SoundOn()) return;
    AudioClipPtr clip = ClipOf(soundname);
    // Checked before the source, so a name without a clip, such as LevelUp, logs no error.
    if (!clip) return;
    if (!_SoundSource) {
        Debug::LogError("SoundManager: no effects source set");
        return;
    }
    _SoundSource->PlayOneShot(clip);
}

void SoundManager::MusicOnOff() {
    if (!_MusicSource) {
        Debug::LogError("SoundManager: no music source set");
        return;
    }
    if (progress::MusicOn())
        _MusicSource->Play();
    else
        _MusicSource->Stop();
}

}  // namespace wm
