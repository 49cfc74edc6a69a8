// The game's sounds, made by code at start-up: interface effects, one voice per animal kind,
// obstacle sounds and a looping music track. Every clip is synthesized once, on first use (the
// effects all at once by WarmUp), and cached for the life of the process. Output is deterministic.
// Safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace wm {

// A value that moves through three points over one call of a voice: at its start, at
// VoiceParams::midAt (0..1 of the call) and at its end.
struct VoiceContour {
    float start = 440.f;
    float mid = 440.f;
    float end = 440.f;
};

// A short animal-like voice: a buzzing or pure tone with a pitch curve, vibrato, breath noise
// and a growl, shaped by two resonances (a rough vowel). One or more calls ("quack quack").
struct VoiceParams {
    VoiceContour pitch{440.f, 440.f, 440.f};    // Hz
    float midAt = 0.5f;                         // where the contours pass their middle point
    float length = 0.4f;                        // seconds per call
    int calls = 1;                              // 1..8
    float gap = 0.08f;                          // seconds of silence between calls
    float altPitch = 1.f;                       // pitch factor of every second call (hee-haw)
    float vibratoRate = 0.f;                    // Hz
    float vibratoDepth = 0.f;                   // semitones
    float buzz = 0.5f;                          // 0 pure tone .. 1 bright buzz
    float noise = 0.f;                          // 0..1 breath and rasp
    float roughness = 0.f;                      // 0..1 amplitude flutter (growl)
    float roughRate = 30.f;                     // Hz of the flutter
    VoiceContour formant{800.f, 800.f, 800.f};  // Hz, first resonance
    float formant2Ratio = 2.5f;                 // second resonance relative to the first
    float resonance = 4.f;                      // sharpness (Q) of the resonances
    float dry = 0.2f;                           // 0..1 share of unfiltered tone
    float attack = 0.02f;                       // seconds
    float release = 0.08f;                      // seconds
    float peak = 0.8f;                          // peak level of the finished clip
};

namespace Synth {

// Animal kinds with a preset voice, indexed 0..kAnimalKinds-1 by the game's animal kind value.
inline constexpr int kAnimalKinds = 29;

AudioClipPtr Click();     // 25 ms soft blip for buttons
AudioClipPtr Win();       // rising major arpeggio
AudioClipPtr Loss();      // falling minor figure
AudioClipPtr GiftOpen();  // sparkle glissando (stereo)
AudioClipPtr Break();     // wood crack of a breaking obstacle
AudioClipPtr Pop();       // soft pop
// Light looping track: 32 bars at 100 bpm in C (76.8 s, stereo), about -23 dBFS RMS and
// peaking at 0.5, well under the effects (which peak near 0.8). A streamed clip, returned at
// once: its 16-bit frames are made on a thread of its own when a sound card first plays it
// (or something waits for them), and arrive within a fraction of a second.
AudioClipPtr MusicLoop();

// The cached voice of an animal kind; out-of-range kinds are logged and get Pop().
AudioClipPtr AnimalVoice(int kind);
// Renders a voice from parameters (not cached). `seed` fixes its breath noise and wobble.
AudioClipPtr AnimalVoice(const VoiceParams& params, std::string name = "voice", uint32_t seed = 1);
// The frames of that clip (one channel), without rendering it.
size_t AnimalVoiceFrames(const VoiceParams& params);
// The preset of a kind; out-of-range kinds are logged and get kind 0's preset.
VoiceParams AnimalPreset(int kind);
// Short description of a kind's voice ("meow", "quack"...); "?" when out of range.
std::string_view AnimalVoiceLabel(int kind);

// With nothing to hear them (headless runs), the music and the effects are made silent: the
// same name, channels and length, no samples (animal voices are still rendered, when first
// played). Set before the first use; a clip already made stays as it is.
void SetAudible(bool audible);

// Synthesizes the effects and caches them; the music is only set up (made when first played)
// and the animal voices are made when first heard. Returns the seconds it took.
double WarmUp();

}  // namespace Synth
}  // namespace wm
