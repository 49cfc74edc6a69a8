// Easing curves for tweens: each maps the time fraction of a tween (0..1) to the fraction
// of the way from its start value to its end value. Back curves leave 0..1 on purpose.
#pragma once

#include <cstdint>

namespace wm {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,  // the default of every tween
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,   // dips below 0 before it leaves
    OutBack,  // passes 1 and settles back
    InOutBack,
    InBounce,
    OutBounce,  // lands and bounces three times on the end value
    InOutBounce,
    // Sweeps start -> end and back, `flashes` sweeps in all (rounded to the next odd count so
    // it ends on the end value). The default count is 1: one straight sweep, like Linear.
    Flash,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
// Overshoot of the Back curves (about 10 % past the end), and the sweep count of Flash.
inline constexpr float kDefaultBackOvershoot = 1.70158f;
inline constexpr int kDefaultFlashes = 1;

// Eased fraction for time fraction `t` (clamped to 0..1; NaN reads as 0). `param` is the
// Back overshoot or the Flash sweep count; a negative or non-finite value uses the default.
float Evaluate(Ease ease, float t, float param = -1.f);

// Name for logs, e.g. "OutBack".
const char* EaseName(Ease ease);

}  // namespace wm
