// Small building blocks of the synthesizer: oscillators, filters, envelopes and a seeded noise
// source. Internal to engine/audio; everything is deterministic and allocation free.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Rng.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace wm::dsp {

inline constexpr float kFs = float(kAudioSampleRate);
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;

// While alive, the calling thread flushes denormal floats to zero (the previous mode comes
// back after). Decaying tails would otherwise slow the synthesizer down many times over.
class DenormalGuard {
  public:
#if defined(__SSE__)
    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }  // FTZ | DAZ
    ~DenormalGuard() { _mm_setcsr(saved_); }

  private:
    unsigned saved_;
#endif
};

// floor for the small values of oscillator phases (|x| < 2^31); std::floor is slow without
// SSE4.1.
inline float FastFloor(float x) {
    const float t = float(int(x));
    return t > x ? t - 1.f : t;
}

// sin(2π·phase) for any phase in turns: folded to a quarter turn, then a Taylor polynomial
// (error below 4e-6, about -108 dB).
inline float Sin1(float phase) {
    float p = phase - FastFloor(phase + 0.5f);  // -0.5 .. 0.5
    if (p > 0.25f) p = 0.5f - p;
    if (p < -0.25f) p = -0.5f - p;
    const float z = kTwoPi * p;
    const float z2 = z * z;
    return z * (1.f + z2 * (-1.f / 6.f +
                            z2 * (1.f / 120.f + z2 * (-1.f / 5040.f + z2 * (1.f / 362880.f)))));
}

// Band-limited step correction for saw and pulse waves (phase t in [0,1), increment dt).
inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.f;
    }
    if (t > 1.f - dt) {
        t = (t - 1.f) / dt;
        return t * t + t + t + 1.f;
    }
    return 0.f;
}

// Phase accumulator in turns.
struct Phasor {
    float phase = 0.f;
    float Tick(float hz) {
        float p = phase;
        phase += hz * (1.f / kFs);
        if (phase >= 1.f || phase < 0.f) phase -= FastFloor(phase);
        return p;
    }
};

inline float Saw(float t, float dt) { return 2.f * t - 1.f - PolyBlep(t, dt); }
inline float Pulse(float t, float dt, float width = 0.5f) {
    float t2 = t + (1.f - width);
    if (t2 >= 1.f) t2 -= 1.f;
    return (t < width ? 1.f : -1.f) + PolyBlep(t, dt) - PolyBlep(t2, dt);
}
inline float Triangle(float t) { return 4.f * std::fabs(t - 0.5f) - 1.f; }

// One-pole low-pass.
struct OnePole {
    float a = 1.f, z = 0.f;
    void SetCutoff(float hz) {
        a = 1.f - std::exp(-kTwoPi * std::clamp(hz, 1.f, kFs * 0.45f) / kFs);
    }
    float LowPass(float x) { return z += a * (x - z); }
    float HighPass(float x) { return x - LowPass(x); }
};

// State-variable filter (trapezoidal, stable under fast cutoff changes).
struct Svf {
    float a1 = 0, a2 = 0, a3 = 0, k = 1;
    float ic1 = 0, ic2 = 0;
    float lp = 0, bp = 0, hp = 0;
    void Set(float hz, float q) {
        float g = std::tan(kPi * std::clamp(hz, 10.f, kFs * 0.45f) / kFs);
        k = 1.f / std::max(q, 0.1f);
        a1 = 1.f / (1.f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void Tick(float v0) {
        float v3 = v0 - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.f * v1 - ic1;
        ic2 = 2.f * v2 - ic2;
        lp = v2;
        bp = v1;
        hp = v0 - k * v1 - v2;
    }
};

// Smooth 0→1 ramp.
inline float SmoothStep(float x) {
    x = std::clamp(x, 0.f, 1.f);
    return x * x * (3.f - 2.f * x);
}

// Attack / release envelope of a note `len` seconds long at time t (seconds from its start):
// a linear attack, an exponential decay towards `sustain` with time constant `decay`, and a
// smooth release after the note ends. Zero at and after len + release.
inline float NoteEnv(float t, float len, float attack, float decay, float sustain, float release) {
    if (t < 0.f) return 0.f;
    auto held = [&](float tt) {
        if (tt < attack) return tt / attack;
        float d = decay > 0.f ? std::exp(-(tt - attack) / decay) : 0.f;
        return sustain + (1.f - sustain) * d;
    };
    if (t < len) return held(t);
    if (release <= 0.f || t >= len + release) return 0.f;
    float r = 1.f - (t - len) / release;
    return held(len) * r * r;
}

// Exponential fall from 1 with time constant `tau` seconds, one multiply per sample.
struct Decay {
    float v = 1.f, k = 0.f;
    explicit Decay(float tau) : k(tau > 0.f ? std::exp(-1.f / (tau * kFs)) : 0.f) {}
    float Next() {
        float r = v;
        v *= k;
        return r;
    }
};

// NoteEnv sample by sample, without a call to exp per sample.
class NoteEnvelope {
  public:
    NoteEnvelope(float len, float attack, float decay, float sustain, float release)
        : attack_(std::max(1, int(attack * kFs))),
          len_(int(len * kFs)),
          release_(std::max(1, int(release * kFs))),
          sustain_(sustain),
          decay_(decay) {}
    float Next() {
        const int i = i_++;
        if (i < len_) {
            held_ = i < attack_ ? float(i) / float(attack_)
                                : sustain_ + (1.f - sustain_) * decay_.Next();
            return held_;
        }
        const int r = i - len_;
        if (r >= release_) return 0.f;
        float g = 1.f - float(r) / float(release_);
        return held_ * g * g;
    }

  private:
    int attack_, len_, release_;
    float sustain_;
    Decay decay_;
    float held_ = 0.f;
    int i_ = 0;
};

// 2^x for |x| up to about 1 (a pitch change of up to an octave), within 0.1 %.
inline float Exp2Small(float x) {
    const float y = x * 0.69314718f;
    return 1.f + y * (1.f + y * (0.5f + y * (1.f / 6.f + y * (1.f / 24.f + y * (1.f / 120.f)))));
}

inline float MidiHz(float note) { return 440.f * std::exp2((note - 69.f) / 12.f); }

inline int Frames(float seconds) { return std::max(0, int(std::lround(seconds * kFs))); }

// Scales the buffer so its peak equals `peak` (silence stays silence).
inline void NormalizePeak(std::vector<float>& buf, float peak) {
    float m = 0.f;
    for (float s : buf) m = std::max(m, std::fabs(s));
    if (m <= 1e-9f) return;
    float g = peak / m;
    for (float& s : buf) s *= g;
}

// Short fades at both ends so a clip never starts or stops with a click.
inline void FadeEdges(std::vector<float>& buf, int channels, float seconds = 0.002f) {
    const int frames = int(buf.size()) / channels;
    const int n = std::min(Frames(seconds), frames / 2);
    for (int i = 0; i < n; ++i) {
        float g = float(i) / float(n);
        for (int c = 0; c < channels; ++c) {
            buf[size_t(i) * channels + c] *= g;
            buf[size_t(frames - 1 - i) * channels + c] *= g;
        }
    }
}

// Equal-power pan gains for pan in -1 (left) .. 1 (right).
inline void PanGains(float pan, float& left, float& right) {
    float a = (std::clamp(pan, -1.f, 1.f) + 1.f) * 0.125f;  // 0 .. a quarter turn
    left = Sin1(a + 0.25f);                                 // cos
    right = Sin1(a);
}

}  // namespace wm::dsp
