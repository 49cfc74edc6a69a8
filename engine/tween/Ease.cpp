/*
 * Turns a tween's time fraction into an eased fraction with closed formulas that keep no state, so
 * equal inputs give equal results. Evaluate clamps the time first and then picks the curve; the
 * bounce and flash shapes come from two helpers that rely on the clamped range. The In and InOut
 * bounces are built by mirroring the Out bounce. EaseName is a separate lookup for log text.
 */
#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/core/Math.h"

namespace wm {

namespace {

// Four pieces of one parabola, shifted so that neighbours meet at 1. As k is d squared, the first
// piece reaches 1 at t = 1 / d. For t = 0.5 the second piece applies: t becomes about -0.0455, and
// k * t * t + 0.75 gives about 0.766.
float OutBounce(float t) {
    constexpr float k = 7.5625f, d = 2.75f;
    if (t < 1.f / d) return k * t * t;
    if (t < 2.f / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

float Flash(float t, float param) {
    int n = kDefaultFlashes;
    if (std::isfinite(param) && param >= 1.f) {
        // Large counts would only flicker; 1000 sweeps is already far past visible.
        n = static_cast<int>(std::lround(std::min(param, 1000.f)));
        if (n % 2 == 0) ++n;
    }
    float x = t * static_cast<float>(n);
    // At t = 1, x equals n, and the cap keeps it in the last sweep with u = 1. With n = 3 and t =
    // 0.4, x is 1.2: sweep 1 runs backwards and gives 0.8.
    int sweep = std::min(static_cast<int>(x), n - 1);
    float u = x - static_cast<float>(sweep);
    return sweep % 2 == 0 ? u : 1.f - u;
}

}  // namespace

float Evaluate(Ease ease, float t, float param) {
    if (!(t > 0.f)) t = 0.f;  // also NaN
    if (t > 1.f) t = 1.f;
    // Zero is a valid overshoot and turns InBack into a plain cubic. Flash gets the raw param
    // instead, because its default is a different number.
    const float s = std::isfinite(param) && param >= 0.f ? param : kDefaultBackOvershoot;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.f - std::cos(kPi * t));
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.f - (1.f - t) * (1.f - t);
        case Ease::InOutQuad: {
            if (t < 0.5f) return 2.f * t * t;
            float u = 2.f - 2.f * t;
            return 1.f - u * u * 0.5f;
        }
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1.f - t;
            return 1.f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.f * t * t * t;
            float u = 2.f - 2.f * t;
            return 1.f - u * u * u * 0.5f;
        }
        case Ease::InBack:
            return t * t * ((s + 1.f) * t - s);
        case Ease::OutBack: {
            float u = t - 1.f;
            return 1.f + u * u * ((s + 1.f) * u + s);
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, so the overshoot is raised to make up for it: the
            // default 1.70158 becomes about 2.595, which keeps the dip near 10 %.
            float c = s * 1.525f;
            if (t < 0.5f) {
                float u = 2.f * t;
                return 0.5f * u * u * ((c + 1.f) * u - c);
            }
            float u = 2.f * t - 2.f;
            return 0.5f * (u * u * ((c + 1.f) * u + c) + 2.f);
        }
        case Ease::InBounce:
            return 1.f - OutBounce(1.f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.f - OutBounce(1.f - 2.f * t))
                            : 0.5f * (1.f + OutBounce(2.f * t - 1.f));
        case Ease::Flash:
            return Flash(t, param);
    }
    return t;
}

const char* EaseName(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
        case Ease::Flash:
            return "Flash";
    }
    return "?";
}

}  // namespace wm
