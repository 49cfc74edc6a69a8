// The silent device: what a headless run and the game's tests see of sound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"

namespace wm {
namespace {

// A clip of `seconds` of quiet noise-free signal; only its length matters here.
AudioClipPtr Clip(const char* name, double seconds) {
    // The cast drops any fraction of a frame, so tests step a few milliseconds past a clip's end
    // instead of landing on it.
    return MakeAudioClip(name, 1, std::vector<float>(size_t(seconds * kAudioSampleRate), 0.1f));
}

// A new fixture is built for every test, so the clock, slots and event record start fresh. The log
// outlives the fixture, hence the clearing in SetUp.
class NullAudioDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { Debug::Clear(); }
    NullAudioDevice dev;
    AudioClipPtr click = Clip("click", 0.025);
    AudioClipPtr win = Clip("win", 1.5);
    AudioClipPtr music = Clip("music", 10.0);
};

TEST_F(NullAudioDeviceTest, OneShotsOverlapAndNoneCutsAnotherOff) {
    VoiceHandle long1 = dev.PlayOneShot(win);
    dev.Advance(0.1);
    std::vector<VoiceHandle> clicks;
    clicks.reserve(10);
    for (int i = 0; i < 10; ++i) clicks.push_back(dev.PlayOneShot(click, 0.5f));

    // Ten clicks and the win, which is only 0.1 s into its 1.5 s.
    EXPECT_EQ(dev.ActiveOneShots(), 11);
    EXPECT_TRUE(dev.IsPlaying(long1));
    for (VoiceHandle c : clicks) EXPECT_TRUE(dev.IsPlaying(c));
    EXPECT_EQ(dev.CountEvents(AudioEventKind::OneShot, "click"), 10);
    EXPECT_EQ(dev.CountEvents(AudioEventKind::OneShot, "win"), 1);
    EXPECT_FLOAT_EQ(dev.VoiceVolume(clicks[0]), 0.5f);

    // The clicks end on their own; the long one plays on to its own end.
    dev.Advance(0.03);
    // The clicks are 0.03 s old, past their 0.025 s length; the win is at 0.13 s.
    for (VoiceHandle c : clicks) EXPECT_FALSE(dev.IsPlaying(c));
    EXPECT_TRUE(dev.IsPlaying(long1));
    EXPECT_EQ(dev.CountEvents(AudioEventKind::OneShotEnd, "click"), 10);
    // This brings the win to 1.53 s, just past its end.
    dev.Advance(1.4);
    EXPECT_FALSE(dev.IsPlaying(long1));
    EXPECT_EQ(dev.ActiveOneShots(), 0);
}

TEST_F(NullAudioDeviceTest, FinishedVoiceHandleStaysInvalidWhenItsSlotIsReused) {
    VoiceHandle first = dev.PlayOneShot(click);
    // Twice the click's length, so the voice ends and its slot is free for the next one-shot.
    dev.Advance(0.05);
    VoiceHandle second = dev.PlayOneShot(win);
    EXPECT_EQ(second.index, first.index);  // same slot, new generation
    // Handles compare by more than their index; otherwise an old handle would pass for the new
    // voice.
    EXPECT_NE(second, first);
    EXPECT_FALSE(dev.IsPlaying(first));
    EXPECT_TRUE(dev.IsPlaying(second));
    dev.Stop(first);  // a stale handle must not stop the new voice
    EXPECT_TRUE(dev.IsPlaying(second));
    dev.Stop(second);
    EXPECT_FALSE(dev.IsPlaying(second));
    // A one-shot that is stopped by hand is recorded with the same end event as one that runs out.
    EXPECT_EQ(dev.CountEvents(AudioEventKind::OneShotEnd, "win"), 1);
}

TEST_F(NullAudioDeviceTest, ReplayingASourceRestartsItFromTheBeginning) {
    SourceHandle src = dev.CreateSource();
    ASSERT_TRUE(dev.Play(src, win));
    dev.Advance(0.5);
    EXPECT_NEAR(dev.Position(src), 0.5, 1e-9);

    // Played again on the same source half a second in: the position returns to 0 and the new
    // volume applies.
    ASSERT_TRUE(dev.Play(src, win, {.volume = 0.3f}));
    EXPECT_TRUE(dev.IsPlaying(src));
    EXPECT_EQ(dev.Position(src), 0.0);
    EXPECT_FLOAT_EQ(dev.SourceVolume(src), 0.3f);

    // A different clip replaces the first one outright.
    ASSERT_TRUE(dev.Play(src, click));
    EXPECT_EQ(dev.SourceClip(src), click);
    dev.Advance(0.03);
    EXPECT_FALSE(dev.IsPlaying(src));
    EXPECT_EQ(dev.CountEvents(AudioEventKind::SourcePlay), 3);
    EXPECT_EQ(dev.CountEvents(AudioEventKind::SourceEnd, "click"), 1);
    // The win was replaced twice before it could run out, and being replaced does not count as an
    // end. Only the click, left to finish, records one.
    EXPECT_EQ(dev.CountEvents(AudioEventKind::SourceEnd, "win"), 0);
}

TEST_F(NullAudioDeviceTest, SourcesStopLoopAndBecomeInvalidWhenDestroyed) {
    SourceHandle a = dev.CreateSource(), b = dev.CreateSource();
    // Both sources play the same 1.5 s clip and differ only in looping, so after 2.0 s one is at
    // 2.0 - 1.5 = 0.5 and the other has ended.
    dev.Play(a, win, {.loop = true});
    dev.Play(b, win);
    dev.Advance(2.0);
    EXPECT_TRUE(dev.IsPlaying(a));
    EXPECT_NEAR(dev.Position(a), 0.5, 1e-9);  // wrapped round
    EXPECT_FALSE(dev.IsPlaying(b));

    dev.Stop(a);
    EXPECT_FALSE(dev.IsPlaying(a));
    EXPECT_EQ(dev.Position(a), 0.0);
    EXPECT_EQ(dev.CountEvents(AudioEventKind::SourceStop), 1);
    dev.Stop(a);  // stopping an idle source records nothing
    EXPECT_EQ(dev.CountEvents(AudioEventKind::SourceStop), 1);

    // Started again so that the source is destroyed while it is playing, not when idle.
    dev.Play(a, win);
    dev.DestroySource(a);
    EXPECT_FALSE(dev.IsValid(a));
    EXPECT_FALSE(dev.IsPlaying(a));
    SourceHandle c = dev.CreateSource();  // reuses a's slot
    EXPECT_TRUE(dev.IsValid(c));
    // The old handle is refused although its slot is live again, and the new owner of the slot
    // stays silent.
    EXPECT_FALSE(dev.Play(a, win));
    EXPECT_FALSE(dev.IsPlaying(c));
    EXPECT_TRUE(Debug::Contains("invalid source"));
}

TEST_F(NullAudioDeviceTest, MusicStartsFromTheBeginningLoopsAndStopsAtOnce) {
    dev.PlayMusic(music, 0.6f);
    dev.Advance(4.0);
    EXPECT_TRUE(dev.IsMusicPlaying());
    EXPECT_NEAR(dev.MusicPosition(), 4.0, 1e-9);
    dev.Advance(7.0);
    // 4 + 7 = 11 s into a 10 s track leaves 1 s.
    EXPECT_NEAR(dev.MusicPosition(), 1.0, 1e-9);  // looped

    dev.StopMusic();
    EXPECT_FALSE(dev.IsMusicPlaying());
    EXPECT_EQ(dev.MusicPosition(), 0.0);
    EXPECT_EQ(dev.MusicClip(), nullptr);
    // Time still passes with no music, which moves the clock from 11 to 12 for the event times
    // checked below.
    dev.Advance(1.0);
    EXPECT_FALSE(dev.IsMusicPlaying());

    dev.PlayMusic(music);
    EXPECT_EQ(dev.MusicPosition(), 0.0);
    dev.Advance(3.0);
    dev.PlayMusic(music);  // playing again restarts, even while playing
    EXPECT_EQ(dev.MusicPosition(), 0.0);

    // These two counts are asserted because the indexing below needs the events to exist.
    // Restarting music that is already playing adds a start but no stop, hence three starts and
    // one stop.
    ASSERT_EQ(dev.CountEvents(AudioEventKind::MusicStart, "music"), 3);
    ASSERT_EQ(dev.CountEvents(AudioEventKind::MusicStop, "music"), 1);
    // The record keeps the order and the simulated time of each event.
    const auto& ev = dev.Events();
    EXPECT_EQ(ev[0].kind, AudioEventKind::MusicStart);
    EXPECT_FLOAT_EQ(ev[0].volume, 0.6f);
    EXPECT_EQ(ev[1].kind, AudioEventKind::MusicStop);
    EXPECT_DOUBLE_EQ(ev[1].time, 11.0);
    EXPECT_LT(ev[0].order, ev[1].order);
    // The last start came after steps of 4, 7, 1 and 3 seconds.
    EXPECT_DOUBLE_EQ(ev.back().time, 15.0);
}

TEST_F(NullAudioDeviceTest, MusicAndEffectsDoNotTouchEachOther) {
    SourceHandle src = dev.CreateSource();
    dev.PlayMusic(music);
    dev.Play(src, win);
    // No time is advanced in this test, so the click cannot end by itself and a missing voice
    // would mean that stopping the music cut it.
    dev.PlayOneShot(click);
    dev.StopMusic();
    EXPECT_TRUE(dev.IsPlaying(src));
    EXPECT_EQ(dev.ActiveOneShots(), 1);
    dev.Stop(src);
    dev.PlayMusic(music);
    EXPECT_TRUE(dev.IsMusicPlaying());
}

TEST_F(NullAudioDeviceTest, VolumesAreClampedAndNaNIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One value in range, one below, one above and NaN. NaN needs its own handling because it
    // compares false with both limits; it becomes silence.
    const struct { float in, out; } cases[] = {{0.5f, 0.5f}, {-1.f, 0.f}, {3.f, 1.f}, {nan, 0.f}};
    for (const auto& c : cases) {
        dev.SetEffectsVolume(c.in);
        dev.SetMusicVolume(c.in);
        EXPECT_EQ(dev.EffectsVolume(), c.out) << c.in;
        EXPECT_EQ(dev.MusicVolume(), c.out) << c.in;
        VoiceHandle v = dev.PlayOneShot(click, c.in);
        // The voice reports its own volume, not multiplied by the effects volume: with both at 0.5
        // this reads 0.5, not 0.25.
        EXPECT_EQ(dev.VoiceVolume(v), c.out) << c.in;
    }
    EXPECT_TRUE(Debug::Contains("not a number"));
}

TEST_F(NullAudioDeviceTest, BadInputIsLoggedAndChangesNothing) {
    SourceHandle src = dev.CreateSource();
    EXPECT_TRUE(dev.PlayOneShot(nullptr).IsNull());
    EXPECT_FALSE(dev.Play(src, nullptr));
    dev.PlayMusic(nullptr);
    EXPECT_FALSE(dev.IsMusicPlaying());
    EXPECT_FALSE(dev.IsPlaying(src));
    EXPECT_FALSE(dev.Play(SourceHandle{}, click));
    // Refused calls leave no trace in the record, only in the log.
    EXPECT_TRUE(dev.Events().empty());

    // An empty clip, even looping, ends at the next step instead of spinning.
    AudioClipPtr empty = MakeAudioClip("empty", 1, std::vector<float>{});
    dev.Play(src, empty, {.loop = true});
    dev.PlayMusic(empty);
    dev.Advance(0.01);
    EXPECT_FALSE(dev.IsPlaying(src));
    EXPECT_FALSE(dev.IsMusicPlaying());

    // Time never runs backwards or jumps to infinity.
    dev.Advance(-1.0);
    dev.Advance(std::numeric_limits<double>::quiet_NaN());
    dev.Advance(std::numeric_limits<double>::infinity());
    // Only the 0.01 step counted. A single NaN or infinity added to the clock could never be
    // undone by later steps.
    EXPECT_DOUBLE_EQ(dev.Now(), 0.01);
    EXPECT_TRUE(Debug::Contains("ignoring a time step"));
}

TEST_F(NullAudioDeviceTest, RecordingCanBeTurnedOffAndIsBounded) {
    dev.SetRecording(false);
    dev.PlayOneShot(click);
    EXPECT_TRUE(dev.Events().empty());
    // Turning recording off affects the record alone; the voice still plays.
    EXPECT_EQ(dev.ActiveOneShots(), 1);

    dev.SetRecording(true);
    // Five more than the record holds, so the oldest entries must give way to the newest.
    for (size_t i = 0; i < NullAudioDevice::kMaxEvents + 5; ++i) dev.PlayOneShot(click);
    EXPECT_EQ(dev.Events().size(), NullAudioDevice::kMaxEvents);
    // Order numbers run on while recording is off: the one unrecorded click plus kMaxEvents + 5
    // recorded ones make kMaxEvents + 6. Gaps in the numbers therefore show that events are absent
    // from the record.
    EXPECT_EQ(dev.Events().back().order, NullAudioDevice::kMaxEvents + 6);
}

}  // namespace
}  // namespace wm
