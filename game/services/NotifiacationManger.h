// The daily reminder: while the player is away a local notification is scheduled for the same
// time the next day, repeating daily; coming back (and starting the game) cancels them all.
// Lives with its scene; each load registers the channel again.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class NotifiacationManger : public Behaviour {
  public:
    static constexpr const char* kChannelId = "channel_id";

    // Registers the channel; at the game's start, with focus, clears what an earlier run left.
    void Awake() override;
    // Gained: cancel every notification of the game. Lost: schedule the reminder.
    void OnApplicationFocus(bool hasFocus) override;
};

}  // namespace wm
