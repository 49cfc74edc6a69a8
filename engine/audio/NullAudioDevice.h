// The silent audio device. It keeps every source, voice and the music on a simulated clock
// (moved by Advance) and records what was asked of it, so headless runs behave like the real
// device and tests can check "the click was played" or "the music restarted from the start".
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "engine/audio/AudioDevice.h"

namespace wm {

enum class AudioEventKind {
    SourcePlay,  // a source started a clip from its beginning (replacing what it played)
    SourceStop,  // a playing source was stopped
    SourceEnd,   // a source's clip ran to its end
    OneShot,     // a one-shot started
    OneShotEnd,  // a one-shot ran to its end or was stopped
    MusicStart,  // music started from the beginning of its track
    MusicStop,   // playing music was stopped
};
std::string_view AudioEventKindName(AudioEventKind kind);

struct AudioEvent {
    AudioEventKind kind = AudioEventKind::OneShot;
    uint64_t order = 0;   // 1, 2, 3... in the order things happened
    double time = 0.0;    // simulated seconds since the device was made
    std::string clip;     // clip name
    SourceHandle source;  // the source involved, or the one a one-shot came from
    VoiceHandle voice;    // the one-shot involved
    float volume = 1.f;   // the volume asked for (before the master volume)
};

class NullAudioDevice final : public IAudioDevice {
  public:
    // Recording keeps at most this many events (the oldest are dropped).
    static constexpr size_t kMaxEvents = 10000;

    NullAudioDevice() = default;

    std::string_view BackendName() const override { return "null"; }

    SourceHandle CreateSource() override;
    void DestroySource(SourceHandle source) override;
    bool IsValid(SourceHandle source) const override;
    bool Play(SourceHandle source, const AudioClipPtr& clip, PlayParams params = {}) override;
    void Stop(SourceHandle source) override;
    bool IsPlaying(SourceHandle source) const override;
    double Position(SourceHandle source) const override;
    void SetVolume(SourceHandle source, float volume) override;

    VoiceHandle PlayOneShot(const AudioClipPtr& clip, float volume = 1.f,
                            SourceHandle from = {}) override;
    bool IsPlaying(VoiceHandle voice) const override;
    void Stop(VoiceHandle voice) override;
    int ActiveOneShots() const override { return int(voices_.Live()); }

    void PlayMusic(const AudioClipPtr& clip, float volume = 1.f) override;
    void StopMusic() override;
    bool IsMusicPlaying() const override { return music_.playing; }
    double MusicPosition() const override { return music_.playing ? music_.position : 0.0; }

    void SetEffectsVolume(float volume) override;
    float EffectsVolume() const override { return effectsVolume_; }
    void SetMusicVolume(float volume) override;
    float MusicVolume() const override { return musicVolume_; }

    void Advance(double seconds) override;

    // --- Inspection, for tests and for the SDL device that builds on this bookkeeping. ---
    // Simulated seconds since creation (sum of Advance).
    double Now() const { return now_; }
    const std::deque<AudioEvent>& Events() const { return events_; }
    // Events of `kind`, optionally only those of the clip named `clip`.
    int CountEvents(AudioEventKind kind, std::string_view clip = {}) const;
    void ClearEvents() { events_.clear(); }
    // Off: nothing is recorded (positions and states are still kept).
    void SetRecording(bool on) { recording_ = on; }
    // Clip a source is playing, music clip, one-shot clip; null when idle or invalid.
    AudioClipPtr SourceClip(SourceHandle source) const;
    AudioClipPtr MusicClip() const { return music_.playing ? music_.clip : nullptr; }
    AudioClipPtr VoiceClip(VoiceHandle voice) const;
    // Volume (0..1) the source, voice or music plays at, before the master volume.
    float SourceVolume(SourceHandle source) const;
    float VoiceVolume(VoiceHandle voice) const;
    float MusicClipVolume() const { return music_.volume; }
    bool SourceLoops(SourceHandle source) const;

  private:
    struct Track {
        AudioClipPtr clip;
        double position = 0.0;  // seconds into the clip
        float volume = 1.f;
        bool loop = false;
        bool playing = false;
    };
    struct Voice {
        Track track;
        SourceHandle from;
    };

    void Record(AudioEventKind kind, const AudioClipPtr& clip, float volume,
                SourceHandle source = {}, VoiceHandle voice = {});
    // Moves one track on; true when a non-looping clip ran out.
    static bool Step(Track& track, double seconds);

    HandlePool<Track, SourceTag> sources_;
    HandlePool<Voice, VoiceTag> voices_;
    Track music_;
    float effectsVolume_ = 1.f;
    float musicVolume_ = 1.f;
    double now_ = 0.0;
    uint64_t order_ = 0;
    bool recording_ = true;
    std::deque<AudioEvent> events_;
};

// Clamps a volume to 0..1; NaN becomes 0 and is logged (names what was being set).
float SanitizeVolume(float volume, std::string_view what);

}  // namespace wm
