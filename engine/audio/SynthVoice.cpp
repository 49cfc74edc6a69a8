// Animal voices: one parametric voice and a preset per animal kind.
#include <array>
#include <string>
#include <vector>

#include "engine/audio/Synth.h"
#include "engine/audio/SynthDsp.h"
#include "engine/core/Log.h"

namespace wm {
using namespace wm::dsp;

namespace {

// label points at a string literal, so a view of it handed out by AnimalVoiceLabel stays valid for
// as long as the program runs.
struct Preset {
    const char* label;
    VoiceParams p;
};

// One line per kind, in the order of the game's animal kinds.
const std::array<Preset, Synth::kAnimalKinds>& Presets() {
    // Built once, on the first call, and shared by later ones. set writes without a bounds check,
    // so its index must lie below kAnimalKinds. A kind without a set line would keep a null label,
    // which cannot become a string_view, so a new kind needs its own line here. Settings a line
    // leaves out take the defaults of VoiceParams.
    static const std::array<Preset, Synth::kAnimalKinds> presets = [] {
        std::array<Preset, Synth::kAnimalKinds> a{};
        auto set = [&](int kind, const char* label, VoiceParams p) {
            a[size_t(kind)] = {label, p};
        };
        // clang-format off
        set(0, "meow", {.pitch = {520, 720, 430}, .midAt = 0.35f, .length = 0.55f, .vibratoRate = 5, .vibratoDepth = 0.3f, .buzz = 0.6f, .noise = 0.04f, .formant = {450, 1400, 650}, .formant2Ratio = 2.2f, .resonance = 5, .dry = 0.15f, .attack = 0.04f, .release = 0.15f});
        set(1, "bark", {.pitch = {430, 480, 260}, .midAt = 0.2f, .length = 0.16f, .calls = 2, .gap = 0.12f, .buzz = 0.9f, .noise = 0.25f, .formant = {900, 1100, 700}, .resonance = 3, .dry = 0.3f, .attack = 0.005f, .release = 0.06f});
        set(2, "squawk", {.pitch = {1800, 2600, 2000}, .length = 0.18f, .calls = 2, .gap = 0.06f, .vibratoRate = 28, .vibratoDepth = 1.f, .buzz = 0.5f, .noise = 0.1f, .formant = {2200, 3000, 2400}, .formant2Ratio = 1.6f, .resonance = 3, .dry = 0.5f, .attack = 0.01f, .release = 0.05f});
        set(3, "squeak", {.pitch = {1500, 2100, 1700}, .length = 0.09f, .calls = 3, .gap = 0.05f, .buzz = 0.1f, .formant = {2500, 2500, 2500}, .dry = 0.8f, .attack = 0.005f, .release = 0.03f});
        set(4, "slow squeak", {.pitch = {900, 1150, 800}, .midAt = 0.4f, .length = 0.24f, .buzz = 0.2f, .noise = 0.15f, .formant = {1400, 1600, 1200}, .dry = 0.7f, .attack = 0.02f, .release = 0.08f});
        set(5, "trumpet", {.pitch = {380, 620, 520}, .midAt = 0.3f, .length = 0.9f, .vibratoRate = 7, .vibratoDepth = 0.8f, .buzz = 1.f, .noise = 0.15f, .roughness = 0.2f, .roughRate = 40, .formant = {1200, 1800, 1500}, .formant2Ratio = 1.8f, .resonance = 2.5f, .dry = 0.3f, .attack = 0.06f, .release = 0.25f});
        set(6, "honk", {.pitch = {420, 460, 380}, .length = 0.22f, .calls = 2, .gap = 0.09f, .buzz = 0.95f, .noise = 0.05f, .formant = {1000, 1100, 900}, .formant2Ratio = 2.6f, .resonance = 6, .dry = 0.1f, .attack = 0.015f, .release = 0.06f});
        set(7, "high bleat", {.pitch = {520, 560, 480}, .length = 0.35f, .vibratoRate = 9, .vibratoDepth = 1.f, .buzz = 0.6f, .noise = 0.1f, .formant = {700, 900, 650}, .resonance = 4, .dry = 0.2f, .attack = 0.03f, .release = 0.1f});
        set(8, "laugh", {.pitch = {650, 800, 600}, .length = 0.11f, .calls = 5, .gap = 0.05f, .altPitch = 1.1f, .buzz = 0.7f, .noise = 0.1f, .formant = {800, 1000, 700}, .resonance = 4, .dry = 0.2f, .attack = 0.01f, .release = 0.04f});
        set(9, "low honk", {.pitch = {160, 185, 140}, .length = 0.4f, .calls = 2, .gap = 0.1f, .buzz = 0.8f, .noise = 0.05f, .formant = {500, 600, 450}, .resonance = 5, .dry = 0.15f, .attack = 0.03f, .release = 0.12f});
        set(10, "whinny bark", {.pitch = {620, 760, 420}, .length = 0.2f, .calls = 3, .gap = 0.06f, .altPitch = 0.75f, .buzz = 0.9f, .noise = 0.2f, .formant = {900, 1200, 800}, .resonance = 4, .dry = 0.2f, .attack = 0.01f, .release = 0.06f});
        set(11, "caw", {.pitch = {520, 560, 460}, .length = 0.25f, .calls = 3, .gap = 0.12f, .buzz = 1.f, .noise = 0.35f, .roughness = 0.4f, .roughRate = 60, .formant = {1300, 1500, 1100}, .resonance = 3, .dry = 0.15f, .attack = 0.01f, .release = 0.08f});
        set(12, "yip", {.pitch = {700, 950, 500}, .midAt = 0.3f, .length = 0.12f, .calls = 3, .gap = 0.08f, .buzz = 0.8f, .noise = 0.2f, .formant = {1200, 1500, 1000}, .resonance = 3, .dry = 0.3f, .attack = 0.005f, .release = 0.05f});
        set(13, "oink", {.pitch = {170, 200, 140}, .length = 0.18f, .calls = 2, .gap = 0.07f, .buzz = 0.9f, .noise = 0.2f, .roughness = 0.5f, .roughRate = 30, .formant = {600, 800, 500}, .formant2Ratio = 2.2f, .resonance = 5, .dry = 0.1f, .attack = 0.01f, .release = 0.05f});
        set(14, "deep caw", {.pitch = {380, 420, 340}, .length = 0.3f, .calls = 2, .gap = 0.15f, .buzz = 1.f, .noise = 0.2f, .roughness = 0.25f, .roughRate = 45, .formant = {900, 1000, 850}, .resonance = 3.5f, .dry = 0.15f, .attack = 0.01f, .release = 0.1f});
        set(15, "hoot", {.pitch = {390, 400, 340}, .length = 0.35f, .calls = 2, .gap = 0.25f, .altPitch = 0.9f, .vibratoRate = 4, .vibratoDepth = 0.2f, .buzz = 0.f, .noise = 0.05f, .formant = {400, 400, 400}, .dry = 1.f, .attack = 0.06f, .release = 0.15f});
        set(16, "howl", {.pitch = {380, 620, 450}, .midAt = 0.4f, .length = 1.3f, .vibratoRate = 5, .vibratoDepth = 0.4f, .buzz = 0.25f, .noise = 0.05f, .formant = {600, 1000, 700}, .resonance = 3, .dry = 0.4f, .attack = 0.15f, .release = 0.4f});
        set(17, "cheep", {.pitch = {3200, 4200, 3600}, .midAt = 0.3f, .length = 0.08f, .calls = 3, .gap = 0.07f, .buzz = 0.f, .formant = {3600, 3600, 3600}, .dry = 1.f, .attack = 0.005f, .release = 0.03f, .peak = 0.6f});
        set(18, "moo", {.pitch = {120, 150, 110}, .midAt = 0.4f, .length = 1.1f, .vibratoRate = 4, .vibratoDepth = 0.2f, .buzz = 0.85f, .noise = 0.05f, .formant = {300, 800, 600}, .formant2Ratio = 2.5f, .resonance = 4, .dry = 0.15f, .attack = 0.12f, .release = 0.35f});
        set(19, "bray", {.pitch = {700, 760, 680}, .length = 0.32f, .calls = 4, .gap = 0.04f, .altPitch = 0.36f, .buzz = 1.f, .noise = 0.2f, .roughness = 0.3f, .roughRate = 35, .formant = {1000, 1200, 900}, .resonance = 3, .dry = 0.15f, .attack = 0.03f, .release = 0.06f});
        set(20, "quack", {.pitch = {300, 260, 210}, .length = 0.2f, .calls = 2, .gap = 0.1f, .buzz = 1.f, .noise = 0.15f, .formant = {1100, 1300, 900}, .formant2Ratio = 2.3f, .resonance = 7, .dry = 0.05f, .attack = 0.008f, .release = 0.06f});
        set(21, "cluck", {.pitch = {700, 1000, 600}, .length = 0.12f, .calls = 3, .gap = 0.1f, .altPitch = 1.2f, .buzz = 0.6f, .noise = 0.05f, .formant = {1200, 1500, 1000}, .resonance = 4, .dry = 0.4f, .attack = 0.008f, .release = 0.04f});
        set(22, "baa", {.pitch = {330, 350, 300}, .length = 0.7f, .vibratoRate = 7, .vibratoDepth = 0.9f, .buzz = 0.7f, .noise = 0.1f, .formant = {650, 900, 700}, .formant2Ratio = 2.4f, .resonance = 4, .dry = 0.15f, .attack = 0.05f, .release = 0.2f});
        set(23, "low moo", {.pitch = {85, 100, 75}, .midAt = 0.4f, .length = 1.2f, .buzz = 0.9f, .noise = 0.12f, .roughness = 0.35f, .roughRate = 25, .formant = {260, 600, 400}, .resonance = 3.5f, .dry = 0.15f, .attack = 0.15f, .release = 0.4f});
        set(24, "bray honk", {.pitch = {500, 540, 460}, .length = 0.18f, .calls = 3, .gap = 0.05f, .altPitch = 0.8f, .buzz = 1.f, .noise = 0.1f, .formant = {1100, 1200, 1000}, .resonance = 6, .dry = 0.1f, .attack = 0.01f, .release = 0.05f});
        set(25, "growl", {.pitch = {95, 110, 80}, .length = 0.7f, .buzz = 0.8f, .noise = 0.35f, .roughness = 0.6f, .roughRate = 22, .formant = {350, 450, 300}, .resonance = 3, .dry = 0.3f, .attack = 0.05f, .release = 0.2f});
        set(26, "snort", {.pitch = {140, 150, 120}, .length = 0.25f, .calls = 3, .gap = 0.1f, .buzz = 0.6f, .noise = 0.45f, .roughness = 0.4f, .roughRate = 28, .formant = {500, 600, 450}, .resonance = 3, .dry = 0.2f, .attack = 0.015f, .release = 0.08f});
        set(27, "arf", {.pitch = {330, 380, 260}, .length = 0.2f, .calls = 3, .gap = 0.12f, .buzz = 0.9f, .noise = 0.15f, .roughness = 0.2f, .roughRate = 32, .formant = {700, 900, 600}, .resonance = 4, .dry = 0.2f, .attack = 0.01f, .release = 0.06f});
        set(28, "bellow", {.pitch = {70, 80, 65}, .length = 0.6f, .calls = 2, .gap = 0.15f, .buzz = 0.9f, .noise = 0.2f, .roughness = 0.5f, .roughRate = 18, .formant = {300, 380, 280}, .resonance = 3, .dry = 0.2f, .attack = 0.04f, .release = 0.15f});
        // clang-format on
        return a;
    }();
    return presets;
}

bool KindInRange(int kind) { return kind >= 0 && kind < Synth::kAnimalKinds; }

// Value of a three-point contour at u (0..1), moving smoothly and in ratio (not in Hz) so
// that glides sound even.
float ContourAt(const VoiceContour& c, float midAt, float u) {
    // x restarts from 0 in each half, and both halves give c.mid at u == midAt, so the curve has
    // no jump. With 520 to 720 and midAt 0.35, u = 0.175 gives x = 0.5 and about 612 Hz, the
    // geometric middle, not 620. midAt must lie strictly between 0 and 1.
    float a, b, x;
    if (u < midAt) {
        a = c.start, b = c.mid, x = u / midAt;
    } else {
        a = c.mid, b = c.end, x = (u - midAt) / (1.f - midAt);
    }
    // The ratio b / a and the power need positive ends; a zero or negative point counts as 1.
    a = std::max(a, 1.f);
    b = std::max(b, 1.f);
    return a * std::pow(b / a, SmoothStep(x));
}

}  // namespace

namespace Synth {

// Hands back a copy, so a caller can alter the settings before AnimalVoice without touching the
// shared table.
VoiceParams AnimalPreset(int kind) {
    if (!KindInRange(kind)) {
        Debug::LogErrorf("Audio: no voice preset for animal kind {}, using kind 0", kind);
        kind = 0;
    }
    return Presets()[size_t(kind)].p;
}

// Unlike AnimalPreset, an unknown kind is answered with "?" and no log line, not with the label of
// kind 0.
std::string_view AnimalVoiceLabel(int kind) {
    return KindInRange(kind) ? Presets()[size_t(kind)].label : "?";
}

// Tells the length of a clip without rendering it. Limits, fallbacks and the sum must stay equal
// to those in AnimalVoice, or the answer no longer matches the buffer made there. Two calls of
// 0.16 s with a 0.12 s gap come to 0.32 + 0.12 + 0.02 = 0.46 s.
size_t AnimalVoiceFrames(const VoiceParams& in) {
    // The same pulling into range as AnimalVoice, for the settings that make its length.
    auto fit = [](float v, float lo, float hi, float fallback) {
        // The finite test comes first because clamp would let a NaN through: its comparisons are
        // all false.
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    // At least one call, so the gap count, calls - 1, cannot go negative.
    const int calls = std::clamp(in.calls, 1, 8);
    const int callFrames = Frames(fit(in.length, 0.02f, 3.f, 0.3f));
    const int gapFrames = Frames(fit(in.gap, 0.f, 1.f, 0.f));
    return size_t(calls) * size_t(callFrames) + size_t(calls - 1) * size_t(gapFrames) +
           size_t(Frames(0.02f));
}

// Renders call after call into one mono buffer: a sine and saw tone plus noise, roughened, sent
// through two formant filters and two low-passes, then shaped by an envelope. Peak level is set
// once at the end, over the whole clip. The random parts come from a single generator started from
// seed, so the seed picks the variation.
AudioClipPtr AnimalVoice(const VoiceParams& in, std::string name, uint32_t seed) {
    // Held until the function returns, so that it spans the filter loops, where decaying state can
    // shrink to denormal floats that are slow to compute.
    DenormalGuard flush;
    // Out-of-range settings are pulled back to something that renders.
    VoiceParams p = in;
    auto fit = [](float& v, float lo, float hi, float fallback) {
        // An infinite value takes the fallback as a NaN does, not the nearer limit.
        v = std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    auto fitContour = [&](VoiceContour& c, float lo, float hi, float fallback) {
        fit(c.start, lo, hi, fallback);
        fit(c.mid, lo, hi, fallback);
        fit(c.end, lo, hi, fallback);
    };
    p.calls = std::clamp(p.calls, 1, 8);
    fitContour(p.pitch, 20.f, 12000.f, 440.f);
    fitContour(p.formant, 50.f, 12000.f, 800.f);
    // Has to be fitted before attack and release, whose upper limits are taken from it.
    fit(p.length, 0.02f, 3.f, 0.3f);
    fit(p.gap, 0.f, 1.f, 0.f);
    // Staying off 0 and 1 keeps both divisors in ContourAt away from zero.
    fit(p.midAt, 0.05f, 0.95f, 0.5f);
    fit(p.altPitch, 0.1f, 10.f, 1.f);
    fit(p.vibratoRate, 0.f, 60.f, 0.f);
    fit(p.vibratoDepth, 0.f, 12.f, 0.f);
    fit(p.buzz, 0.f, 1.f, 0.5f);
    fit(p.noise, 0.f, 1.f, 0.f);
    fit(p.roughness, 0.f, 1.f, 0.f);
    fit(p.roughRate, 0.f, 200.f, 30.f);
    fit(p.formant2Ratio, 0.5f, 6.f, 2.5f);
    fit(p.resonance, 0.3f, 30.f, 4.f);
    fit(p.dry, 0.f, 1.f, 0.2f);
    // Half the call at most, so that a fade-in and a fade-out do not eat into each other: a 0.08 s
    // call allows 0.04 s. As length is at least 0.02 s, the upper limit stays above 0.001, which
    // clamp requires.
    fit(p.attack, 0.001f, p.length * 0.5f, 0.01f);
    fit(p.release, 0.001f, p.length * 0.5f, 0.05f);
    fit(p.peak, 0.f, 1.f, 0.8f);

    const int callFrames = Frames(p.length);
    const int gapFrames = Frames(p.gap);
    const int tail = Frames(0.02f);
    // Starts zero-filled. The loop writes only the frames of the calls, so the gaps and the 0.02 s
    // tail remain silent.
    std::vector<float> buf(size_t(p.calls * callFrames + (p.calls - 1) * gapFrames + tail));

    // The product wraps modulo 2^32. As the multiplier is odd, different seeds stay different, and
    // neighbouring ones land far apart; seed 0 becomes 1.
    Rng rng(seed * 2654435761u + 1u);
    OnePole wobbleLp, toneLp1, toneLp2;  // two poles take the fizz off bright buzz and breath
    // So low a cutoff turns per-sample noise into a slow drift, used below as a pitch offset in
    // semitones.
    wobbleLp.SetCutoff(6.f);
    toneLp1.SetCutoff(6000.f);
    toneLp2.SetCutoff(6000.f);
    Svf f1, f2;
    // Oscillators and filters live outside the call loop: phase and filter state carry over from
    // one call to the next and stand still during gaps.
    Phasor osc, rough, vib;
    // Contours move at a control rate and are ramped in between, sample by sample.
    constexpr int kBlock = 16;
    for (int c = 0; c < p.calls; ++c) {
        // Every second call is shifted, the formants are not. With a start of 700 Hz and altPitch
        // 0.36, the second and fourth calls begin at 252 Hz.
        const float callPitch = (c % 2 == 1) ? p.altPitch : 1.f;
        const int start = c * (callFrames + gapFrames);
        float hzNow = ContourAt(p.pitch, p.midAt, 0.f) * callPitch, hzStep = 0.f;
        // At least one frame, since the inverse below divides by it.
        const int attackN = std::max(1, Frames(p.attack));
        const int releaseN = std::max(1, Frames(p.release));
        // Vibrato swells in over 0.12 s, or over half the call if that is shorter: 0.09 s for a
        // call of 0.18 s.
        const int vibRamp = std::max(1, Frames(std::min(0.12f, p.length * 0.5f)));
        const float invAttack = 1.f / float(attackN), invRelease = 1.f / float(releaseN);
        const float invVibRamp = 1.f / float(vibRamp);
        for (int i = 0; i < callFrames; ++i) {
            // Powers and filter set-up are worked out once per 16 samples to save time. Pitch is
            // recomputed from the contour here, so rounding in the added steps cannot pile up. The
            // formant filters are retuned only at this point, without a ramp.
            if (i % kBlock == 0) {
                const float u = float(i) / float(callFrames);
                // The last block can reach beyond the call; the cap makes the end of the contour
                // its target.
                const float u2 = std::min(1.f, float(i + kBlock) / float(callFrames));
                const float hzNext = ContourAt(p.pitch, p.midAt, u2) * callPitch;
                hzNow = ContourAt(p.pitch, p.midAt, u) * callPitch;
                hzStep = (hzNext - hzNow) / float(kBlock);
                const float f = ContourAt(p.formant, p.midAt, u);
                f1.Set(f, p.resonance);
                f2.Set(f * p.formant2Ratio, p.resonance);
            }
            // A slow random wander keeps repeated calls from sounding machine-made.
            const float wobble = wobbleLp.LowPass(rng.Signed()) * 0.6f;
            float semis = wobble;
            if (p.vibratoDepth > 0.f) {
                const float fadeIn = i < vibRamp ? SmoothStep(float(i) * invVibRamp) : 1.f;
                semis += p.vibratoDepth * fadeIn * Sin1(vib.Tick(p.vibratoRate));
            }
            // Semitones become octaves before the power of two: one semitone up turns 520 Hz into
            // about 551.
            const float hz = hzNow * Exp2Small(semis * (1.f / 12.f));
            hzNow += hzStep;
            const float ph = osc.Tick(hz);
            // Sine and saw read the same phase, so p.buzz crossfades between them without a shift.
            // The saw also gets the phase step per sample.
            float tone = (1.f - p.buzz) * Sin1(ph) + p.buzz * 0.7f * Saw(ph, hz / kFs);
            // Noise pushes the tone down only partly: at 0.45 the tone keeps 0.73. The number is
            // drawn even when p.noise is 0, so changing that setting does not shift the random
            // sequence that drives the wander.
            float x = tone * (1.f - 0.6f * p.noise) + p.noise * rng.Signed();
            if (p.roughness > 0.f) {
                float r = rough.Tick(p.roughRate * (1.f + 0.3f * wobble));
                // Only ever lowers the level: at roughness 0.6 the gain swings between 1 and 0.4.
                x *= 1.f - p.roughness * 0.5f * (1.f + Sin1(r));
            }
            f1.Tick(x);
            f2.Tick(x);
            // Both filters hear the same input side by side, the upper one mixed in at 0.6. With
            // dry at 1 they add nothing, and formant and resonance have no effect.
            float y = p.dry * x + (1.f - p.dry) * (f1.bp * f1.k + 0.6f * f2.bp * f2.k);
            y = toneLp2.LowPass(toneLp1.LowPass(y));
            float env = 1.f;
            if (i < attackN) env = SmoothStep(float(i) * invAttack);
            // Multiplied in, not assigned, so that an attack still under way keeps its share.
            // Together the ramps start a call at zero and bring it close to zero at its last
            // frame, which avoids clicks at the gaps.
            if (callFrames - i < releaseN) env *= SmoothStep(float(callFrames - i) * invRelease);
            buf[size_t(start) + size_t(i)] = y * env;
        }
    }
    FadeEdges(buf, 1);
    // Comes after the fade, so the peak is measured on the final samples. Gains in the mix above
    // therefore matter only relative to each other.
    NormalizePeak(buf, p.peak);
    return MakeAudioClip(std::move(name), 1, std::move(buf));
}

}  // namespace Synth
}  // namespace wm
