// The SDL device: falls back to silence without a sound device, and otherwise gives every
// one-shot its own mixer channel. Runs on SDL's dummy driver (a sound card that plays nowhere).
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "engine/audio/Synth.h"
#include "engine/audio_sdl/SdlAudioDevice.h"
#include "engine/core/Log.h"

namespace wm {
namespace {

std::unique_ptr<IAudioDevice> OpenWithDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    return SdlAudioDevice::Open();
}

TEST(SdlAudioDevice, NoSoundDeviceMeansSilenceNotFailure) {
    Debug::Clear();
    auto dev = OpenWithDriver("no-such-driver");
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->BackendName(), "null");
    int lines = 0;
    for (const LogLine& l : Debug::PeekLines())
        if (l.text.find("no sound device") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);

    // Everything still works, silently.
    SourceHandle src = dev->CreateSource();
    EXPECT_TRUE(dev->Play(src, Synth::Click()));
    EXPECT_TRUE(dev->IsPlaying(src));
    dev->PlayMusic(Synth::Pop());
    EXPECT_TRUE(dev->IsMusicPlaying());
}

TEST(SdlAudioDevice, OnlyOneDeviceOwnsTheMixer) {
    auto first = OpenWithDriver("dummy");
    ASSERT_EQ(first->BackendName(), "sdl");
    auto second = SdlAudioDevice::Open();
    EXPECT_EQ(second->BackendName(), "null");
    first.reset();
    auto again = SdlAudioDevice::Open();
    EXPECT_EQ(again->BackendName(), "sdl");
}

TEST(SdlAudioDevice, OverlappingOneShotsEachGetAChannel) {
    auto dev = OpenWithDriver("dummy");
    ASSERT_EQ(dev->BackendName(), "sdl");
    auto* sdl = static_cast<SdlAudioDevice*>(dev.get());
    const int before = sdl->MixerChannels();

    VoiceHandle win = dev->PlayOneShot(Synth::Win());
    std::vector<VoiceHandle> clicks;
    clicks.reserve(2 * static_cast<size_t>(before));
    for (int i = 0; i < 2 * before; ++i) clicks.push_back(dev->PlayOneShot(Synth::Click(), 0.1f));
    EXPECT_GT(sdl->MixerChannels(), 2 * before);
    EXPECT_TRUE(dev->IsPlaying(win));
    for (VoiceHandle c : clicks) EXPECT_TRUE(dev->IsPlaying(c));
    EXPECT_EQ(dev->ActiveOneShots(), 2 * before + 1);

    // Once the clicks are over their handles are stale and the win plays on.
    dev->Advance(0.1);
    for (VoiceHandle c : clicks) EXPECT_FALSE(dev->IsPlaying(c));
    EXPECT_TRUE(dev->IsPlaying(win));
}

TEST(SdlAudioDevice, SourcesAndMusicRestartAndStop) {
    auto dev = OpenWithDriver("dummy");
    ASSERT_EQ(dev->BackendName(), "sdl");
    SourceHandle src = dev->CreateSource();
    ASSERT_TRUE(dev->Play(src, Synth::Win()));
    dev->Advance(0.4);
    ASSERT_TRUE(dev->Play(src, Synth::Win()));
    EXPECT_EQ(dev->Position(src), 0.0);
    dev->Stop(src);
    EXPECT_FALSE(dev->IsPlaying(src));

    AudioClipPtr music = Synth::MusicLoop();
    dev->Preload(music);
    dev->PlayMusic(music, 0.5f);
    dev->Advance(1.0);
    EXPECT_NEAR(dev->MusicPosition(), 1.0, 1e-9);
    dev->StopMusic();
    EXPECT_FALSE(dev->IsMusicPlaying());
    dev->PlayMusic(music);
    EXPECT_EQ(dev->MusicPosition(), 0.0);
    dev->SetMusicVolume(0.2f);
    dev->SetEffectsVolume(2.f);
    EXPECT_EQ(dev->EffectsVolume(), 1.f);

    dev->DestroySource(src);
    EXPECT_FALSE(dev->Play(src, Synth::Click()));
}

// Opened on a thread: asked-for music and loops start once the card is open, one-shots
// asked for before are not heard; without a card it ends silent, with one log line.
TEST(SdlAudioDevice, OpenedInBackgroundStartsWhatShouldSound) {
    auto waitOpen = [](IAudioDevice& dev) {
        auto* sdl = static_cast<SdlAudioDevice*>(&dev);
        for (int i = 0; i < 500 && sdl->MixerChannels() == 0 && dev.BackendName() == "sdl"; ++i) {
            dev.Advance(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return sdl->MixerChannels();
    };
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::promise<void> gate;
        auto dev = SdlAudioDevice::OpenInBackground({}, gate.get_future().share());
        ASSERT_EQ(dev->BackendName(), "sdl");
        dev->PlayMusic(Synth::Pop());
        SourceHandle loop = dev->CreateSource();
        ASSERT_TRUE(dev->Play(loop, Synth::Win(), {.volume = 1.f, .loop = true}));
        dev->PlayOneShot(Synth::Click());
        EXPECT_TRUE(dev->IsMusicPlaying());
        gate.set_value();
        ASSERT_GT(waitOpen(*dev), 0);
        EXPECT_EQ(dev->BackendName(), "sdl");
        EXPECT_TRUE(dev->IsMusicPlaying());
        EXPECT_TRUE(dev->IsPlaying(loop));
        // The music's channel and the loop's.
        EXPECT_EQ(static_cast<SdlAudioDevice*>(dev.get())->ChannelsPlaying(), 2);
        // A second device waits its turn.
        EXPECT_EQ(SdlAudioDevice::OpenInBackground()->BackendName(), "null");
    }
    Debug::Clear();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto dev = SdlAudioDevice::OpenInBackground();
    dev->PlayMusic(Synth::Pop());
    waitOpen(*dev);
    EXPECT_EQ(dev->BackendName(), "null");
    EXPECT_TRUE(dev->IsMusicPlaying());
    int lines = 0;
    for (const LogLine& l : Debug::PeekLines())
        if (l.text.find("no sound device") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace wm
