// Haptic pulses. The game asks for a light-impact pulse on contacts; every pulse is counted
// (tests and the driver read the count), and a rumble backend may make a controller buzz.
#pragma once

#include <functional>

namespace wm {

enum class HapticType { LightImpact, MediumImpact, HeavyImpact };

class IHaptics {
  public:
    virtual ~IHaptics() = default;
    virtual void Play(HapticType type) = 0;
    // Pulses played so far in this run.
    virtual int count() const = 0;
};

// Counts pulses and hands each to an optional rumble function (the window layer's game
// controller rumble). Headless runs leave it unset.
class CountingHaptics : public IHaptics {
  public:
    std::function<void(HapticType)> rumble;
    void Play(HapticType type) override {
        ++count_;
        if (rumble) rumble(type);
    }
    int count() const override { return count_; }

  private:
    int count_ = 0;
};

}  // namespace wm
