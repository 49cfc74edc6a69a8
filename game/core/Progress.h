// The stored values most places only read or set one of, without Helper.h: the settings'
// switches, the level shown and the rewarded-ready flag. Helper.h's fields change often (a
// new key, a new skin range); through these only Progress.cpp sees them.
#pragma once

namespace wm::progress {

bool SoundOn();      // Helper::Sound
bool MusicOn();      // Helper::Music
bool VibrationOn();  // Helper::Vibration
void SetSound(bool on);
void SetVibration(bool on);

int LevelNumber();  // Helper::CurrentLevelNumber: the number the screens show
// Helper::CurrentLevel and CurrentLevelNumber both: the next scene load plays that level.
void GoToLevel(int level);

void SetAdsIsLoaded(bool ready);  // Helper::AdsIsLoaded (raises VedioAdsLoaded)
bool AdsIsLoaded();

}  // namespace wm::progress
