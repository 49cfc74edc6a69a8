// The in-play screen: the level label shown while the level is played.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class Text;

class GamePlayPanel : public Behaviour {
  public:
    static inline Ref<GamePlayPanel> Instance;

    Ref<Text> LevelText;  // the level label, set in the scene

    // When first shown: claims the slot and writes "LEVEL {0}" once.
    void Awake() override;
};

}  // namespace wm
