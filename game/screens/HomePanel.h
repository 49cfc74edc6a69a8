// The home screen: up at scene start, shows the level about to be played and offers start,
// shop and settings.
#pragma once

#include <string>

#include "engine/core/Behaviour.h"

namespace wm {

class Text;

// "LEVEL {0}" with the level number shown to the player.
std::string LevelLabel(int levelNumber);

class HomePanel : public Behaviour {
  public:
    static inline Ref<HomePanel> I;

    Ref<Text> _LevelText;  // the level label, set in the scene

    void Awake() override;
    // Each time shown: writes the level label.
    void OnEnable() override;

    // Start button: hands over to the game flow (no click sound).
    void StartButtonClick();
    // Shop button: click, home and aim layer away, shop up.
    void ShopButtonClick();
    // Settings button: click, settings dialog over the home screen.
    void SettingButtonClick();
};

}  // namespace wm
