/*
 * Forwards each call to the matching Helper property, whose conversion and assignment operators do
 * the reading and writing, so no value is cached here.
 */
#include "game/core/Progress.h"

#include "game/core/Helper.h"

namespace wm::progress {

bool SoundOn() { return Helper::Sound; }
bool MusicOn() { return Helper::Music; }
bool VibrationOn() { return Helper::Vibration; }
void SetSound(bool on) { Helper::Sound = on; }
void SetVibration(bool on) { Helper::Vibration = on; }

int LevelNumber() { return Helper::CurrentLevelNumber; }
void GoToLevel(int level) {
    // Both keys move together: GoToLevel(7) leaves 7 in each.
    Helper::CurrentLevel = level;
    Helper::CurrentLevelNumber = level;
}

void SetAdsIsLoaded(bool ready) { Helper::AdsIsLoaded = ready; }
bool AdsIsLoaded() { return Helper::AdsIsLoaded; }

}  // namespace wm::progress
