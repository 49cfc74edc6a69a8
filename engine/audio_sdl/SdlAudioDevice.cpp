/*
 * Plays clips through SDL_mixer while book_ decides what counts as playing. Starting a sound goes
 * through book_ first, then claims a mixer channel in uses_; Advance clears the owners whose sound
 * book_ reports as over. The mixer is opened directly or on a background thread whose result
 * Ready() collects; until then only book_ changes and looping sources are remembered. Music either
 * loops as a chunk on channel 0 or is pulled by the audio thread through FeedMusic. g_open is held
 * by the one device that owns the mixer and is given back when opening fails or the device is
 * destroyed.
 */
#include "engine/audio_sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <type_traits>

#include "engine/audio/Wav.h"
#include "engine/core/Log.h"

namespace wm {

namespace {
// SDL_mixer, opened with the sound card (off the web): its two dozen codec libraries stay out
// of the game's start. Null when it cannot be loaded.
struct MixerApi {
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_ReserveChannels) ReserveChannels = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_HookMusic) HookMusic = nullptr;
    decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_FadeOutChannel) FadeOutChannel = nullptr;
};

// The static initializer runs once even when two threads arrive together, so the background open
// and the main thread share one table. A failed load is remembered as well: later calls return
// null without trying again.
const MixerApi* LoadMixer() {
    static const MixerApi* api = []() -> const MixerApi* {
        static MixerApi a;
#ifdef __EMSCRIPTEN__
        a.OpenAudio = &::Mix_OpenAudio;
        a.QuerySpec = &::Mix_QuerySpec;
        a.CloseAudio = &::Mix_CloseAudio;
        a.AllocateChannels = &::Mix_AllocateChannels;
        a.ReserveChannels = &::Mix_ReserveChannels;
        a.HaltChannel = &::Mix_HaltChannel;
        a.FreeChunk = &::Mix_FreeChunk;
        a.HookMusic = &::Mix_HookMusic;
        a.QuickLoad_RAW = &::Mix_QuickLoad_RAW;
        a.LoadWAV_RW = &::Mix_LoadWAV_RW;
        a.Playing = &::Mix_Playing;
        a.PlayChannel = &::Mix_PlayChannel;
        a.Volume = &::Mix_Volume;
        a.FadeOutChannel = &::Mix_FadeOutChannel;
#else
        // The handle is not closed after a successful load, because the table's pointers lead into
        // the library for the rest of the process.
        void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        bool all = true;
        // Takes the pointer type from the field being filled. One missing symbol clears `all`, so
        // callers get a full table or none.
        auto load = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)> >(dlsym(lib, name));
            all = all && fn != nullptr;
        };
        load(a.OpenAudio, "Mix_OpenAudio");
        load(a.QuerySpec, "Mix_QuerySpec");
        load(a.CloseAudio, "Mix_CloseAudio");
        load(a.AllocateChannels, "Mix_AllocateChannels");
        load(a.ReserveChannels, "Mix_ReserveChannels");
        load(a.HaltChannel, "Mix_HaltChannel");
        load(a.FreeChunk, "Mix_FreeChunk");
        load(a.HookMusic, "Mix_HookMusic");
        load(a.QuickLoad_RAW, "Mix_QuickLoad_RAW");
        load(a.LoadWAV_RW, "Mix_LoadWAV_RW");
        load(a.Playing, "Mix_Playing");
        load(a.PlayChannel, "Mix_PlayChannel");
        load(a.Volume, "Mix_Volume");
        load(a.FadeOutChannel, "Mix_FadeOutChannel");
        if (!all) return nullptr;
#endif
        return &a;
    }();
    return api;
}

// The mixer's calls; only made once OpenMixer has loaded it.
const MixerApi& Mix() { return *LoadMixer(); }

// SDL_mixer is one global mixer: only one device may own it.
std::atomic<bool> g_open{false};

constexpr int kMusicChannel = 0;
constexpr int kFadeOutMs = 8;  // a stop this short is heard as instant, without a click

// Maps 0..1 to the mixer's 0..128: 0.5 becomes 64, and 1.5 would be 192 but is held at 128.
int MixVolume(float v) { return std::clamp(int(std::lround(v * MIX_MAX_VOLUME)), 0, 128); }
}  // namespace

// Touches no device object, which lets it run on the background thread; everything it learns
// travels back in Opened.
SdlAudioDevice::Opened SdlAudioDevice::OpenMixer(const SdlAudioConfig& config) {
    Opened o;
    if (!LoadMixer()) {
        o.why = "SDL_mixer (libSDL2_mixer-2.0.so.0) cannot be loaded";
        return o;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        o.why = std::string("SDL audio: ") + SDL_GetError();
        return o;
    }
    const int frames = std::clamp(config.frames, 128, 8192);
    if (Mix().OpenAudio(kAudioSampleRate, AUDIO_S16SYS, 2, frames) != 0) {
        o.why = std::string("mixer: ") + Mix_GetError();
        // Balances the SDL_InitSubSystem above, since the destructor's own quit is not reached for
        // a mixer that failed to open.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return o;
    }
    // The mixer may settle on another format than the one requested. Streams() and ChunkFor()
    // choose their path from these values.
    Mix().QuerySpec(&o.frequency, &o.format, &o.channels);
    o.ok = true;
    return o;
}

namespace {
void LogSilent(const std::string& why) {
    Debug::LogWarningf("Audio: no sound device ({}); the game plays silently", why);
}
}  // namespace

std::unique_ptr<IAudioDevice> SdlAudioDevice::Open(const SdlAudioConfig& config) {
    auto silent = [](const std::string& why) {
        LogSilent(why);
        auto null = std::make_unique<NullAudioDevice>();
        null->SetRecording(false);
        return null;
    };
    // exchange() claims the flag and reports its old value in one step, so two callers cannot both
    // pass. A refused caller leaves it set, because it belongs to the other device.
    if (g_open.exchange(true)) return silent("a sound device is already open");
    Opened o = OpenMixer(config);
    if (!o.ok) {
        g_open = false;
        return silent(o.why);
    }
    std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice(config));
    dev->Attach(o);
    return dev;
}

std::unique_ptr<IAudioDevice> SdlAudioDevice::OpenInBackground(
    const SdlAudioConfig& config, const std::shared_future<void>& after) {
    std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice(config));
    if (g_open.exchange(true)) {
        LogSilent("a sound device is already open");
        // With failed_ set, Ready() stays false and the books run without sound. ready_ stays
        // false too, so the destructor leaves the other device's g_open alone.
        dev->failed_ = true;
        return dev;
    }
    // The lambda holds copies of config and after, not the device, so the thread shares no members
    // with the main thread. The result crosses over only through the future.
    dev->opening_ = std::async(std::launch::async, [config, after] {
        if (after.valid()) after.wait();
        Opened o = OpenMixer(config);
        SDL_TLSCleanup();  // SDL's per-thread state (its error text) would outlive the thread
        return o;
    });
    return dev;
}

SdlAudioDevice::SdlAudioDevice(const SdlAudioConfig& config) : config_(config) {
    book_.SetRecording(false);
    // The maximum is fixed first because the next line uses it as a bound: 500 channels with a
    // maximum of 256 become 256. At least 2 leaves one channel besides the music's.
    config_.maxChannels = std::clamp(config_.maxChannels, 2, 4096);
    config_.channels = std::clamp(config_.channels, 2, config_.maxChannels);
}

void SdlAudioDevice::Attach(const Opened& o) {
    frequency_ = o.frequency;
    outChannels_ = o.channels;
    format_ = o.format;
    ready_ = true;
    Debug::Logf("Audio: {} Hz, {} channels, driver '{}'", frequency_, outChannels_,
                SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
    // uses_ takes its size from the count the mixer returns, not from the request, so an index
    // into it is a real channel number.
    uses_.resize(size_t(Mix().AllocateChannels(config_.channels)));
    // Channel 0 never serves a "first free channel" request: it is the music's.
    Mix().ReserveChannels(1);
}

int SdlAudioDevice::ChannelsPlaying() const { return ready_ ? Mix().Playing(-1) : 0; }

// Polls with a zero timeout, so a frame is not held up while the card opens. The call that finds
// the result finishes the set-up and starts the waiting sounds; a failure gives g_open back and is
// final.
bool SdlAudioDevice::Ready() {
    if (ready_ || failed_) return ready_;
    if (!opening_.valid() ||
        opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    // get() leaves opening_ invalid, so the destructor does not try to take the same result again.
    Opened o = opening_.get();
    if (!o.ok) {
        failed_ = true;
        g_open = false;
        LogSilent(o.why);
        return false;
    }
    // Has to come before the restarts below: it sets ready_, which PlayMusic checks through its
    // own Ready() call, and sizes uses_.
    Attach(o);
    // What should be sounding by now starts from its beginning; one-shots are over.
    if (AudioClipPtr music = book_.MusicClip()) PlayMusic(music, book_.MusicClipVolume());
    for (SourceHandle src : pendingLoops_) {
        // Since it was queued, a source may have been stopped, replayed without looping or queued
        // a second time. The checks below drop those cases; a duplicate is recognised by the
        // channel it already has.
        AudioClipPtr clip = book_.SourceClip(src);
        if (!clip || !book_.IsPlaying(src) || !book_.SourceLoops(src) || ChannelOf(src) >= 0)
            continue;
        const int ch = FreeChannel();
        if (ch < 0) break;
        uses_[size_t(ch)] = {.source = src};
        StartOn(ch, ChunkFor(clip), true, book_.SourceVolume(src) * EffectsVolume());
    }
    pendingLoops_.clear();
    return true;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (opening_.valid()) {
        // Still opening: wait for it, then close what it opened.
        Opened o = opening_.get();
        if (!o.ok) {
            g_open = false;
            LogSilent(o.why);
            return;
        }
        // The mixer is open although Attach never ran; marking it ready sends it through the
        // ordinary teardown below.
        ready_ = true;
    }
    if (!ready_) return;
    // The order matters: the hook and the channels stop reading before the sample memory goes, and
    // chunks are freed while the mixer is still open. g_open is cleared last, so no new device can
    // open halfway through.
    StopFeed();
    Mix().HaltChannel(-1);
    for (auto& [clip, c] : chunks_) Mix().FreeChunk(c.chunk);
    chunks_.clear();
    Mix().CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

// The hook writes 16-bit stereo frames straight into the output without conversion, so the device
// must have exactly that format and rate. Otherwise a streamed clip goes through ChunkFor like any
// other.
bool SdlAudioDevice::Streams(const AudioClipPtr& clip) const {
    return clip && clip->stream && frequency_ == kAudioSampleRate && format_ == AUDIO_S16SYS &&
           outChannels_ == 2;
}

// Runs on the audio thread and fills the whole buffer on each call, with silence where there is
// nothing to play. A len of 4096 bytes asks for 1024 frames.
void SdlAudioDevice::FeedMusic(void* feed, uint8_t* bytes, int len) {
    auto& f = *static_cast<MusicFeed*>(feed);
    auto* out = reinterpret_cast<int16_t*>(bytes);
    const size_t want = len > 0 ? size_t(len) / 4 : 0;  // stereo 16-bit frames
    const PcmStream* s = f.stream.get();
    // Read once per callback; frames finished in the meantime are picked up by the next one.
    const size_t total = s ? s->frames() : 0, ready = s ? s->Ready() : 0;
    const int volume = f.volume.load(std::memory_order_relaxed);
    const int ch = s ? s->channels() : 1;
    for (size_t i = 0; i < want; ++i) {
        // Wraps only when the whole track has been made. With 100 frames in total and 60 ready,
        // pos waits at 60; with all 100 ready, it goes from 100 back to 0. An empty stream stays
        // at 0 and gives silence.
        if (f.pos >= total && ready == total) f.pos = 0;  // the loop starts again
        if (f.pos < ready) {
            const int16_t* at = s->data() + f.pos * size_t(ch);
            out[2 * i] = int16_t(at[0] * volume / MIX_MAX_VOLUME);
            // For mono, ch - 1 is 0 and the one sample goes to both sides; for stereo it is 1, the
            // right sample.
            out[2 * i + 1] = int16_t(at[ch - 1] * volume / MIX_MAX_VOLUME);
            ++f.pos;
        } else {
            out[2 * i] = out[2 * i + 1] = 0;  // not made yet: waits where it is
        }
    }
}

void SdlAudioDevice::StopFeed() {
    if (!feeding_) return;
    Mix().HookMusic(nullptr, nullptr);  // waits for the audio thread to leave the hook
    feeding_ = false;
    // FeedMusic reads stream and pos without a lock, so they may change only now that the hook is
    // gone.
    feed_.stream.reset();
    feed_.pos = 0;
}

// Converts a clip once and caches the result under its address. The entry also holds the clip, so
// that address cannot pass to another clip while the entry exists. Null means there is nothing to
// play on a channel: no clip, a streamed one, an empty one or a refused one.
Mix_Chunk* SdlAudioDevice::ChunkFor(const AudioClipPtr& clip) {
    if (clip && clip->stream) clip->stream->Start();
    if (!clip || Streams(clip)) return nullptr;
    if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.chunk;

    Chunk c;
    c.clip = clip;
    if (frequency_ == kAudioSampleRate && format_ == AUDIO_S16SYS && outChannels_ == 2) {
        // The device takes our own format: hand the mixer the samples as they are.
        // Converted straight into the chunk: no second copy of a long track, even for a moment.
        const size_t frames = clip->samples.empty() ? 0 : clip->frames();
        // Four bytes per frame, two channels of two bytes, for mono clips too: their sample is
        // written twice below.
        c.pcm.resize(frames * 4);
        auto* out = reinterpret_cast<int16_t*>(c.pcm.data());
        auto to16 = [](float v) {
            if (!(v == v)) v = 0.f;  // NaN would make the cast undefined
            // Clamping first keeps the result within 16 bits: 1 gives 32767, -1 gives -32767, and
            // 2 is treated as 1.
            return static_cast<int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
        };
        const bool stereo = clip->channels == 2;
        for (size_t i = 0; i < frames; ++i) {
            out[2 * i] = to16(clip->samples[stereo ? 2 * i : i]);
            out[2 * i + 1] = to16(clip->samples[stereo ? 2 * i + 1 : i]);
        }
        c.chunk = c.pcm.empty() ? nullptr : Mix().QuickLoad_RAW(c.pcm.data(), Uint32(c.pcm.size()));
    } else {
        // Any other device format: let the mixer convert a WAV image of the clip.
        std::vector<uint8_t> wav = EncodeWav(*clip);
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
        // The 1 makes the mixer close rw. The chunk holds its own converted samples, so wav may go
        // out of scope afterwards.
        c.chunk = rw ? Mix().LoadWAV_RW(rw, 1) : nullptr;
    }
    if (!c.chunk && clip->frames() > 0)
        Debug::LogErrorf("Audio: the mixer refused clip '{}': {}", clip->name, Mix_GetError());
    Mix_Chunk* chunk = c.chunk;
    // A null chunk is stored as well, so a refused clip is tried and logged once. Moving c keeps
    // the pcm buffer where it is, which matters because a quick-loaded chunk points into it.
    chunks_.emplace(clip.get(), std::move(c));
    return chunk;
}

// Tries in order: an unowned quiet channel, a newly allocated one, then an unowned channel whose
// tail is still sounding. Channel 0 is not considered.
int SdlAudioDevice::FreeChannel() {
    if (!ready_) return -1;
    // Prefer a channel that is quiet as well as unowned, so no tail is cut short.
    for (int pass = 0; pass < 2; ++pass) {
        for (int ch = 1; ch < int(uses_.size()); ++ch) {
            if (uses_[size_t(ch)].Free() && (pass == 1 || !Mix().Playing(ch))) return ch;
        }
        if (pass == 0 && int(uses_.size()) < config_.maxChannels) {
            // Doubles up to the limit: 32 channels become 64 and the first new one, 32, is
            // returned; 200 with a limit of 256 become 256.
            const int want = std::min(config_.maxChannels, int(uses_.size()) * 2);
            const int got = Mix().AllocateChannels(want);
            const int before = int(uses_.size());
            // uses_ does not shrink here, so existing owners keep their entries even if the mixer
            // reports fewer channels.
            uses_.resize(size_t(std::max(got, before)));
            if (got > before) return before;
        }
    }
    if (!warnedFull_) {
        Debug::LogErrorf("Audio: all {} mixer channels are busy; a sound was dropped",
                         uses_.size());
        warnedFull_ = true;
    }
    return -1;
}

// The null check matters because free channels hold null handles, which a null request would
// otherwise match.
int SdlAudioDevice::ChannelOf(SourceHandle source) const {
    for (size_t ch = 0; ch < uses_.size(); ++ch)
        if (!source.IsNull() && uses_[ch].source == source) return int(ch);
    return -1;
}

int SdlAudioDevice::ChannelOf(VoiceHandle voice) const {
    for (size_t ch = 0; ch < uses_.size(); ++ch)
        if (!voice.IsNull() && uses_[ch].voice == voice) return int(ch);
    return -1;
}

// The volume is set before playing so the first samples already have it. A null chunk sets only
// the volume. A loop count of -1 repeats without end, 0 plays once.
void SdlAudioDevice::StartOn(int channel, Mix_Chunk* chunk, bool loop, float volume) {
    SetChannelVolume(channel, volume);
    if (chunk && Mix().PlayChannel(channel, chunk, loop ? -1 : 0) < 0)
        Debug::LogErrorf("Audio: could not play on channel {}: {}", channel, Mix_GetError());
}

void SdlAudioDevice::SetChannelVolume(int channel, float volume) {
    Mix().Volume(channel, MixVolume(volume));
}

// Accepts the -1 that ChannelOf returns for a sound without a channel. The owner is cleared at
// once while the fade still runs; FreeChannel's first pass avoids the channel until it is quiet.
void SdlAudioDevice::Release(int channel, bool fadeOut) {
    if (channel < 0 || size_t(channel) >= uses_.size()) return;
    if (fadeOut && Mix().Playing(channel)) Mix().FadeOutChannel(channel, kFadeOutMs);
    uses_[size_t(channel)] = {};
}

// --- Sources ---

void SdlAudioDevice::DestroySource(SourceHandle source) {
    Release(ChannelOf(source), true);
    book_.DestroySource(source);
}

bool SdlAudioDevice::Play(SourceHandle source, const AudioClipPtr& clip, PlayParams params) {
    if (!book_.Play(source, clip, params)) return false;
    if (!Ready()) {
        // Only loops are worth remembering: a one-time sound keeps its time in book_ and is not
        // started late.
        if (params.loop) pendingLoops_.push_back(source);
        return true;
    }
    int ch = ChannelOf(source);  // replaying keeps the source's channel
    if (ch < 0) ch = FreeChannel();
    if (ch < 0) return true;  // heard nowhere, but the source still counts as playing
    uses_[size_t(ch)] = {.source = source};
    StartOn(ch, ChunkFor(clip), params.loop, book_.SourceVolume(source) * EffectsVolume());
    return true;
}

void SdlAudioDevice::Stop(SourceHandle source) {
    book_.Stop(source);
    Release(ChannelOf(source), true);
}

void SdlAudioDevice::SetVolume(SourceHandle source, float volume) {
    book_.SetVolume(source, volume);
    // The volume is read back from book_ and scaled by the effects volume: 0.5 of 0.5 is 0.25,
    // which the mixer gets as 32.
    if (int ch = ChannelOf(source); ch >= 0)
        SetChannelVolume(ch, book_.SourceVolume(source) * EffectsVolume());
}

// --- One-shots ---

VoiceHandle SdlAudioDevice::PlayOneShot(const AudioClipPtr& clip, float volume, SourceHandle from) {
    VoiceHandle voice = book_.PlayOneShot(clip, volume, from);
    if (voice.IsNull() || !Ready()) return voice;
    const int ch = FreeChannel();
    // The voice is returned even without a channel; book_ goes on tracking it, so callers can
    // still query or stop it.
    if (ch < 0) return voice;
    uses_[size_t(ch)] = {.voice = voice};
    StartOn(ch, ChunkFor(clip), false, book_.VoiceVolume(voice) * EffectsVolume());
    return voice;
}

void SdlAudioDevice::Stop(VoiceHandle voice) {
    book_.Stop(voice);
    Release(ChannelOf(voice), true);
}

// --- Music ---

void SdlAudioDevice::PlayMusic(const AudioClipPtr& clip, float volume) {
    book_.PlayMusic(clip, volume);
    if (!book_.IsMusicPlaying() || !Ready()) return;
    uses_[kMusicChannel] = {.music = true};
    // Needed for both kinds of track: it ends a streamed predecessor, which would otherwise sound
    // along with a chunk, and lets feed_ be refilled.
    StopFeed();
    if (Streams(clip)) {
        // A previous track may still be looping as a chunk on this channel, and the hook would
        // play on top of it.
        Mix().HaltChannel(kMusicChannel);
        clip->stream->Start();
        feed_.stream = clip->stream;
        feed_.pos = 0;
        feed_.volume = MixVolume(book_.MusicClipVolume() * MusicVolume());
        // Installed only after feed_ is filled, since the audio thread may call FeedMusic right
        // away.
        Mix().HookMusic(&SdlAudioDevice::FeedMusic, &feed_);
        feeding_ = true;
        return;
    }
    // Playing on the channel replaces what it played: the track restarts from its beginning.
    StartOn(kMusicChannel, ChunkFor(clip), true, book_.MusicClipVolume() * MusicVolume());
}

void SdlAudioDevice::StopMusic() {
    book_.StopMusic();
    StopFeed();
    Release(kMusicChannel, true);
}

// --- Volumes and time ---

void SdlAudioDevice::SetEffectsVolume(float volume) {
    book_.SetEffectsVolume(volume);
    for (size_t ch = 1; ch < uses_.size(); ++ch) {
        const Use& u = uses_[ch];
        if (!u.source.IsNull())
            SetChannelVolume(int(ch), book_.SourceVolume(u.source) * EffectsVolume());
        if (!u.voice.IsNull())
            SetChannelVolume(int(ch), book_.VoiceVolume(u.voice) * EffectsVolume());
    }
}

void SdlAudioDevice::SetMusicVolume(float volume) {
    book_.SetMusicVolume(volume);
    // The music may come from the hook or from channel 0, so both volumes are updated. This one is
    // atomic and may change while the hook runs.
    feed_.volume = MixVolume(book_.MusicClipVolume() * MusicVolume());
    if (ready_) SetChannelVolume(kMusicChannel, book_.MusicClipVolume() * MusicVolume());
}

void SdlAudioDevice::Advance(double seconds) {
    // Checked on every advance, so a finished background open is noticed even when no new sound is
    // requested.
    Ready();
    book_.Advance(seconds);
    // Channels whose sound is over are free again (their last samples still drain).
    for (Use& u : uses_) {
        if (!u.source.IsNull() && !book_.IsPlaying(u.source)) u = {};
        if (!u.voice.IsNull() && !book_.IsPlaying(u.voice)) u = {};
    }
}

}  // namespace wm
