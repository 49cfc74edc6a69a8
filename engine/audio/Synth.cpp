#include "engine/audio/Synth.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/SynthDsp.h"
#include "engine/audio/SynthInternal.h"
#include "engine/core/Log.h"

namespace wm {

namespace {

// One cached clip, made at most once even when several threads ask at the same time.
struct Slot {
    std::once_flag once;
    AudioClipPtr clip;
};

template <class Make>
const AudioClipPtr& Cached(Slot& slot, Make&& make) {
    std::call_once(slot.once, [&] {
        dsp::DenormalGuard flush;
        slot.clip = make();
    });
    return slot.clip;
}

// The music is made on a thread of its own while the game runs; leaving the process stops it.
struct MusicJob {
    std::atomic<bool> cancel{false};
    std::thread thread;
    ~MusicJob() {
        cancel = true;
        if (thread.joinable()) thread.join();
    }
};

struct Cache {
    Slot click, win, loss, gift, brk, pop, music;
    std::array<Slot, Synth::kAnimalKinds> animals;
    MusicJob musicJob;  // last: stopped before the clips go
};
Cache& C() {
    static Cache c;
    return c;
}

// Music slices rendered side by side; the rest of the machine is left some room.
int MusicThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return int(std::clamp(n, 1u, 8u));
}

}  // namespace

namespace Synth {

std::atomic<bool> gAudible{true};

void SetAudible(bool audible) { gAudible = audible; }

// The clip as rendered, or where nothing can hear it, a silent one of the same shape.
template <class Render>
AudioClipPtr Effect(Slot& slot, Render render, const char* name, int channels, float seconds) {
    return Cached(slot, [&]() -> AudioClipPtr {
        if (gAudible) return render();
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->channels = channels;
        clip->silentFrames = size_t(dsp::Frames(seconds));
        return clip;
    });
}

AudioClipPtr Click() {
    return Effect(C().click, synth::RenderClick, "click", 1, synth::kClickSeconds);
}
AudioClipPtr Win() { return Effect(C().win, synth::RenderWin, "win", 1, synth::kWinSeconds); }
AudioClipPtr Loss() { return Effect(C().loss, synth::RenderLoss, "loss", 1, synth::kLossSeconds); }
AudioClipPtr GiftOpen() {
    return Effect(C().gift, synth::RenderGiftOpen, "gift_open", 2, synth::kGiftSeconds);
}
AudioClipPtr Break() {
    return Effect(C().brk, synth::RenderBreak, "break", 1, synth::kBreakSeconds);
}
AudioClipPtr Pop() { return Effect(C().pop, synth::RenderPop, "pop", 1, synth::kPopSeconds); }

AudioClipPtr MusicLoop() {
    return Cached(C().music, [] {
        if (gAudible) {
            // Returned at once; the frames are made on a thread of their own once a sound
            // card first plays the track (or someone waits for it).
            AudioClipPtr clip = synth::MakeMusicClip();
            MusicJob& job = C().musicJob;
            std::weak_ptr<PcmStream> weak = clip->stream;
            clip->stream->SetStarter([&job, weak] {
                if (std::shared_ptr<PcmStream> stream = weak.lock())
                    job.thread = std::thread([stream, &job] {
                        synth::RenderMusicInto(*stream, MusicThreads(), job.cancel);
                    });
            });
            return clip;
        }
        auto clip = std::make_shared<AudioClip>();
        clip->name = "music_loop";
        clip->channels = 2;
        clip->silentFrames = synth::MusicLoopFrames();
        return AudioClipPtr(std::move(clip));
    });
}

AudioClipPtr AnimalVoice(int kind) {
    if (kind < 0 || kind >= kAnimalKinds) {
        Debug::LogErrorf("Audio: no voice for animal kind {}, using the pop", kind);
        return Pop();
    }
    return Cached(C().animals[size_t(kind)], [kind]() -> AudioClipPtr {
        std::string name = fmt::format("animal_{:02}_{}", kind, AnimalVoiceLabel(kind));
        if (!gAudible) {  // a silent clip of the same shape, as for the effects
            auto clip = std::make_shared<AudioClip>();
            clip->name = std::move(name);
            clip->channels = 1;
            clip->silentFrames = AnimalVoiceFrames(AnimalPreset(kind));
            return clip;
        }
        return AnimalVoice(AnimalPreset(kind), std::move(name), uint32_t(kind) + 1u);
    });
}

double WarmUp() {
    const auto t0 = std::chrono::steady_clock::now();
    // The effects only: an animal's voice (under a millisecond) is made when first heard, so
    // the kinds a level has no animal of cost nothing, and the music when first played.
    Click(), Win(), Loss(), GiftOpen(), Break(), Pop();
    MusicLoop();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace Synth
}  // namespace wm
