// The engine's clock: real and scaled time, the frame counter and the fixed steps.
#pragma once

#include <cstdint>

namespace wm {

class Clock {
  public:
    static constexpr float kFixedDeltaTime = 0.02f;

    // Starts a frame of `unscaledDt` seconds of real time (clamped to 0.1 s; a non-finite
    // value counts as 0) running at `scale` (a non-finite one counts as 1, a negative as 0).
    void Advance(float unscaledDt, float scale);
    // Calls `step` once per fixed step due in this frame (at most 8; the rest is dropped, so a
    // long pause does not fire a burst). deltaTime() reads the fixed step meanwhile.
    template <class F>
    void RunFixedSteps(F&& step) {
        fixedAccumulator_ += deltaTime_;
        int steps = 0;
        while (fixedAccumulator_ >= kFixedDeltaTime - kTimeEpsilon && steps < kMaxFixedSteps) {
            inFixed_ = true;
            step();
            inFixed_ = false;
            fixedAccumulator_ -= kFixedDeltaTime;
            ++steps;
        }
        if (steps == kMaxFixedSteps && fixedAccumulator_ > 0) fixedAccumulator_ = 0;
    }

    float time() const { return static_cast<float>(time_); }
    double timeExact() const { return time_; }
    float deltaTime() const { return inFixed_ ? kFixedDeltaTime : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    uint64_t frameCount() const { return frame_; }

    // Two times closer than this are the same moment (timed calls, waits, destroys).
    static constexpr double kTimeEpsilon = 1e-6;

  private:
    static constexpr float kMaxFrameTime = 0.1f;  // a debugger pause must not fire 100 steps
    static constexpr int kMaxFixedSteps = 8;

    double time_ = 0, unscaledTime_ = 0, fixedAccumulator_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    uint64_t frame_ = 0;
    bool inFixed_ = false;
};

}  // namespace wm
