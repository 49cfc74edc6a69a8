/*
 * Keeps one sound manager across scene loads and decides which effect requests get through. The
 * first instance claims the slot and later ones destroy their own objects. PlaySound drops
 * requests while the sound switch is off; otherwise it logs the name of the effects listed in its
 * switch and ignores the others.
 */
#include "game/screens/SoundManager.h"

#include <array>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/Helper.h"

namespace wm {

std::string_view Name(SoundsName s) {
    // Indexed by enumerator value, so the order must match SoundsName, from ButtonClick at 0 to
    // LevelUp at 8.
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
        MusicOnOff();
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void SoundManager::PlaySound(SoundsName soundname) {
    if (!Helper::Sound) return;
    // Clips arrive with the audio layer; until then effects are only logged.
    switch (soundname) {
        case SoundsName::ButtonClick:
        case SoundsName::GameWin:
        case SoundsName::GameOver:
        case SoundsName::GiftOpen:
            Debug::Logf("sound: {}", Name(soundname));
            break;
        default:
            break;
    }
}

void SoundManager::MusicOnOff() {}

}  // namespace wm
