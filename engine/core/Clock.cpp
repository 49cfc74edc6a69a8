/*
 * Clamps a frame's real time before scaling it, so 0.5 s at scale 2 adds 0.1 real and 0.2 scaled
 * seconds.
 */
#include "engine/core/Clock.h"

#include <algorithm>
#include <cmath>

namespace wm {

void Clock::Advance(float unscaledDt, float scale) {
    float dt = std::isfinite(unscaledDt) ? std::clamp(unscaledDt, 0.f, kMaxFrameTime) : 0.f;
    float s = std::isfinite(scale) ? std::max(0.f, scale) : 1.f;
    unscaledDeltaTime_ = dt;
    unscaledTime_ += dt;
    deltaTime_ = dt * s;
    time_ += deltaTime_;
    ++frame_;
}

}  // namespace wm
