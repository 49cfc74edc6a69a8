// The two level events the game reports to analytics. Lives with its scene; the level-complete
// and game-over screens reach it through its slot each time they are shown.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class FireBaseEventsManager : public Behaviour {
  public:
    static inline Ref<FireBaseEventsManager> I;

    void Awake() override;
    // "Level_Win" with the integer parameter "Level" = `level` (the number shown to the player).
    void LevelComplete(int level);
    // "Level_Faild" with the integer parameter "Level" = `level`.
    void GameOver(int level);

  private:
    static void LogLevelEvent(const char* eventName, int level);
};

}  // namespace wm
