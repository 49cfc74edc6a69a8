// The settings dialog over the home screen: sound, music and vibration switches, each with
// an off marker shown exactly while its switch is off, and a close button.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class SettingPanel : public Behaviour {
  public:
    // Scene objects under this dialog, set in the scene.
    Ref<GameObject> BG;  // the panel that pops in and out
    Ref<GameObject> SoundOff;
    Ref<GameObject> MusicOff;
    Ref<GameObject> VibrationOff;

    // Each time shown: markers from the stored switches, then the panel pops in.
    void OnEnable() override;

    // Click, then the panel shrinks away and the dialog hides itself.
    void CloseButtonClick();
    // Each switch: click first (so switching sound on is silent), flip, update its marker.
    void SoundOnOffButtonClick();
    void MusicOnOffButtonClick();  // and the music stops or restarts from its beginning
    void VibrationButtonClick();

  private:
    static void Mark(const Ref<GameObject>& marker, bool off);
};

}  // namespace wm
