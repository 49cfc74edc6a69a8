// The sound card through SDL2_mixer. Each source, one-shot and the music gets a mixer channel
// of its own (channel 0 is kept for the music; more channels are allocated when one-shots
// pile up, so none cuts another off). Clips are handed to the mixer from memory. Handles,
// states and play positions are kept by an inner NullAudioDevice, so the real and the silent
// device answer alike. A streamed clip (the music) is fed to the mixer's music hook straight
// from its 16-bit frames, silence until they are made. Main thread only; one open device per
// process. OpenInBackground opens the sound card on a thread of its own (SDL's ALSA start alone
// waits about 100 ms): until it is open the device keeps its books and plays nothing; then the
// music and looping sources that should be sounding start.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/NullAudioDevice.h"

struct Mix_Chunk;

namespace wm {

struct SdlAudioConfig {
    int frames = 1024;      // mixer buffer in frames (about 23 ms at 44100 Hz)
    int channels = 32;      // mixer channels to start with, the music's included
    int maxChannels = 256;  // the most channels one-shots may grow to
};

class SdlAudioDevice final : public IAudioDevice {
  public:
    // Opens the default sound device. Without one (no SDL audio, the mixer refuses, a device
    // already open) it logs one line and returns a silent NullAudioDevice instead.
    static std::unique_ptr<IAudioDevice> Open(const SdlAudioConfig& config = {});
    // Returns at once; the sound card is opened on a thread once `after` is ready (SDL's
    // set-up must not run on two threads at once: pass the end of the window's start, or
    // nothing when it is over). Without a card it stays silent (one log line), answers "null".
    static std::unique_ptr<IAudioDevice> OpenInBackground(
        const SdlAudioConfig& config = {}, const std::shared_future<void>& after = {});
    ~SdlAudioDevice() override;

    std::string_view BackendName() const override { return failed_ ? "null" : "sdl"; }
    void Preload(const AudioClipPtr& clip) override {
        if (Ready()) ChunkFor(clip);
    }

    SourceHandle CreateSource() override { return book_.CreateSource(); }
    void DestroySource(SourceHandle source) override;
    bool IsValid(SourceHandle source) const override { return book_.IsValid(source); }
    bool Play(SourceHandle source, const AudioClipPtr& clip, PlayParams params = {}) override;
    void Stop(SourceHandle source) override;
    bool IsPlaying(SourceHandle source) const override { return book_.IsPlaying(source); }
    double Position(SourceHandle source) const override { return book_.Position(source); }
    void SetVolume(SourceHandle source, float volume) override;

    VoiceHandle PlayOneShot(const AudioClipPtr& clip, float volume = 1.f,
                            SourceHandle from = {}) override;
    bool IsPlaying(VoiceHandle voice) const override { return book_.IsPlaying(voice); }
    void Stop(VoiceHandle voice) override;
    int ActiveOneShots() const override { return book_.ActiveOneShots(); }

    void PlayMusic(const AudioClipPtr& clip, float volume = 1.f) override;
    void StopMusic() override;
    bool IsMusicPlaying() const override { return book_.IsMusicPlaying(); }
    double MusicPosition() const override { return book_.MusicPosition(); }

    void SetEffectsVolume(float volume) override;
    float EffectsVolume() const override { return book_.EffectsVolume(); }
    void SetMusicVolume(float volume) override;
    float MusicVolume() const override { return book_.MusicVolume(); }

    void Advance(double seconds) override;

    // Mixer channels allocated now (grows with overlapping one-shots).
    int MixerChannels() const { return int(uses_.size()); }
    // Mixer channels sounding now (none before the card is open).
    int ChannelsPlaying() const;

  private:
    struct Chunk {
        AudioClipPtr clip;         // kept alive while the mixer may read it
        std::vector<uint8_t> pcm;  // our copy in the device's format (quick-loaded chunks)
        Mix_Chunk* chunk = nullptr;
    };
    // Who plays on a mixer channel.
    struct Use {
        SourceHandle source{};
        VoiceHandle voice{};
        bool music = false;
        bool Free() const { return source.IsNull() && voice.IsNull() && !music; }
    };

    // What the music hook reads on the audio thread; changed only while the hook is off.
    struct MusicFeed {
        std::shared_ptr<const PcmStream> stream;
        size_t pos = 0;                // next frame
        std::atomic<int> volume{128};  // 0..128
    };
    static void FeedMusic(void* feed, uint8_t* bytes, int len);

    // What opening the sound card gave: its format, or why there is none.
    struct Opened {
        bool ok = false;
        std::string why;
        int frequency = 0, channels = 0;
        uint16_t format = 0;
    };
    static Opened OpenMixer(const SdlAudioConfig& config);
    explicit SdlAudioDevice(const SdlAudioConfig& config);
    // Takes the opened mixer's format and allocates its channels.
    void Attach(const Opened& o);
    // True once the mixer is open; picks up a background open that finished.
    bool Ready();
    bool Streams(const AudioClipPtr& clip) const;
    void StopFeed();
    Mix_Chunk* ChunkFor(const AudioClipPtr& clip);
    // A channel no live sound uses; grows the mixer when all are taken. -1 when full.
    int FreeChannel();
    int ChannelOf(SourceHandle source) const;
    int ChannelOf(VoiceHandle voice) const;
    void StartOn(int channel, Mix_Chunk* chunk, bool loop, float volume);
    void SetChannelVolume(int channel, float volume);
    void Release(int channel, bool fadeOut);

    SdlAudioConfig config_;
    int frequency_ = 0;
    int outChannels_ = 0;
    uint16_t format_ = 0;
    bool ready_ = false;
    bool failed_ = false;
    std::future<Opened> opening_;
    std::vector<SourceHandle> pendingLoops_;  // looping sources asked for before the mixer
    NullAudioDevice book_;
    std::unordered_map<const AudioClip*, Chunk> chunks_;
    std::vector<Use> uses_;  // per mixer channel; 0 is the music's
    bool warnedFull_ = false;
    MusicFeed feed_;
    bool feeding_ = false;
};

}  // namespace wm
