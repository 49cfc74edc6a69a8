// A frame budget for GPUs that cannot fill a phone's screen at its full pixel density: the 3D
// scene's resolution (scene pixels per CSS pixel, or per window point) follows the time
// between frames, while the interface stays at the full density. No SDL or GL: the program's
// loop feeds it frame intervals and hands scale() / density to the renderer.
//
// Slow frames (a window of them over the target) take the scale down at once, by what the
// overshoot asks for (the cost goes with the pixel count, the square of the scale); frames that
// keep the target for a while try one step up. A step up that is undone at once makes the next
// try wait twice as long, so a device at its limit does not flicker between two sizes.
#pragma once

#include <algorithm>
#include <cmath>

namespace wm {

struct FrameBudgetSettings {
    float minScale = 0.5f;           // scene pixels per CSS pixel, at the least
    float maxScale = 2.f;            // and at the most (never above the density)
    float targetMs = 1000.f / 60.f;  // the frame interval to hold
    int window = 30;                 // frames judged together (half a second)
    float slowFactor = 1.2f;         // a window this much over the target is slow
    float fastFactor = 1.08f;        // within this of the target it holds
    int windowsBeforeUp = 4;         // held windows before a step up (2 s)
    int maxWindowsBeforeUp = 32;     // the longest wait after undone steps (16 s)
    float stepUp = 1.12f;            // one step up
    float awayMs = 250.f;            // longer: the page was away, not slow
};

class FrameBudget {
  public:
    using Settings = FrameBudgetSettings;

    explicit FrameBudget(float density, bool startLow = false, Settings s = {})
        : s_(s), density_(SafeDensity(density)) {
        scale_ = startLow ? s_.minScale : maxScale();
        scale_ = std::clamp(scale_, std::min(s_.minScale, maxScale()), maxScale());
        waitUp_ = s_.windowsBeforeUp;
    }

    // One frame's interval in milliseconds; returns true when the scale changed.
    bool Frame(float intervalMs) {
        if (!std::isfinite(intervalMs) || intervalMs <= 0.f) return false;
        if (intervalMs > s_.awayMs) {  // a hidden tab or a stall: start the window afresh
            sum_ = 0.f, count_ = 0;
            return false;
        }
        sum_ += intervalMs;
        if (++count_ < s_.window) return false;
        float mean = sum_ / static_cast<float>(count_);
        sum_ = 0.f, count_ = 0;
        float old = scale_;
        if (mean > s_.targetMs * s_.slowFactor) {
            // The time goes with the pixels: the scale with its square root.
            float step = std::clamp(std::sqrt(s_.targetMs / mean), 0.6f, 0.92f);
            scale_ = std::max(Floor(), scale_ * step);
            if (justWentUp_) waitUp_ = std::min(waitUp_ * 2, s_.maxWindowsBeforeUp);
            held_ = 0;
        } else if (mean <= s_.targetMs * s_.fastFactor) {
            if (++held_ >= waitUp_ && scale_ < maxScale()) {
                scale_ = std::min(maxScale(), scale_ * s_.stepUp);
                held_ = 0;
                justWentUp_ = true;
                return scale_ != old;
            }
        } else {
            held_ = 0;
        }
        justWentUp_ = false;
        return scale_ != old;
    }

    // The display's density changed (the window moved to another screen, the page zoomed).
    void SetDensity(float density) {
        density_ = SafeDensity(density);
        scale_ = std::clamp(scale_, Floor(), maxScale());
    }

    // Scene pixels per CSS pixel (window point).
    float scale() const { return scale_; }
    // The same against the drawable's full density: what the renderer's scale takes.
    float rendererScale() const { return std::clamp(scale_ / density_, 0.01f, 1.f); }
    float density() const { return density_; }
    float maxScale() const { return std::max(0.01f, std::min(s_.maxScale, density_)); }

  private:
    static float SafeDensity(float d) { return std::isfinite(d) && d > 0.f ? d : 1.f; }
    float Floor() const { return std::min(s_.minScale, maxScale()); }

    Settings s_;
    float density_ = 1.f;
    float scale_ = 1.f;
    float sum_ = 0.f;
    int count_ = 0;
    int held_ = 0;
    int waitUp_ = 4;
    bool justWentUp_ = false;
};

}  // namespace wm
