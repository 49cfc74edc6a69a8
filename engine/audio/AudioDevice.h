// The audio device the engine talks to: sources the caller owns, fire-and-forget one-shots,
// one looping music track, and master volumes. Implementations: NullAudioDevice (silent,
// records what happened; headless runs and tests) and SdlAudioDevice (engine/audio_sdl).
// Main thread only.
#pragma once

#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioHandle.h"

namespace wm {

// How a source plays its clip.
struct PlayParams {
    float volume = 1.f;  // 0..1, multiplied by the effects master volume
    bool loop = false;   // true: repeats until stopped or replaced
};

class IAudioDevice {
  public:
    virtual ~IAudioDevice() = default;

    // "null" or "sdl"; a device that fell back to silence answers "null".
    virtual std::string_view BackendName() const = 0;
    // Prepares a clip ahead of its first play so that play does not stall. Optional.
    virtual void Preload(const AudioClipPtr& clip) { (void)clip; }

    // --- Sources: channels the caller owns until DestroySource. ---
    virtual SourceHandle CreateSource() = 0;
    // Stops the source and frees it; the handle (and any copy) becomes invalid.
    virtual void DestroySource(SourceHandle source) = 0;
    virtual bool IsValid(SourceHandle source) const = 0;
    // Plays `clip` from its beginning, replacing whatever the source was playing.
    // False (and a log line) for an invalid source or a null clip.
    virtual bool Play(SourceHandle source, const AudioClipPtr& clip, PlayParams params = {}) = 0;
    // Stops at once; nothing happens for an idle or invalid source.
    virtual void Stop(SourceHandle source) = 0;
    virtual bool IsPlaying(SourceHandle source) const = 0;
    // Seconds into the clip being played; 0 when idle.
    virtual double Position(SourceHandle source) const = 0;
    // Changes the volume (0..1) of what the source plays now and later.
    virtual void SetVolume(SourceHandle source, float volume) = 0;

    // --- One-shots: several overlap and none is cut off by the next. ---
    // Plays `clip` once at `volume` (0..1, times the effects master). `from` only labels the
    // voice (the source that asked for it). Returns a null handle for a null clip.
    virtual VoiceHandle PlayOneShot(const AudioClipPtr& clip, float volume = 1.f,
                                    SourceHandle from = {}) = 0;
    // True until the voice has finished or was stopped; false for stale handles.
    virtual bool IsPlaying(VoiceHandle voice) const = 0;
    virtual void Stop(VoiceHandle voice) = 0;
    // One-shots sounding right now.
    virtual int ActiveOneShots() const = 0;

    // --- Music: one looping track on its own channel. ---
    // Starts `clip` from its beginning, looping; replaces (restarts) any music playing.
    virtual void PlayMusic(const AudioClipPtr& clip, float volume = 1.f) = 0;
    // Stops the music at once.
    virtual void StopMusic() = 0;
    virtual bool IsMusicPlaying() const = 0;
    // Seconds into the music track (wraps at each loop); 0 when stopped.
    virtual double MusicPosition() const = 0;

    // --- Master volumes, 0..1 (out-of-range values are clamped). ---
    virtual void SetEffectsVolume(float volume) = 0;
    virtual float EffectsVolume() const = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual float MusicVolume() const = 0;

    // Once per frame with real (unscaled) seconds: moves play positions on and retires
    // finished one-shots, whose handles then read as invalid.
    virtual void Advance(double seconds) = 0;
};

}  // namespace wm
