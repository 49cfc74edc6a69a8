// Clips and their conversion to 16-bit samples and WAV images.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Wav.h"
#include "engine/core/Log.h"

namespace wm {
namespace {

// Feeds small hand-made clips through conversion and checks the exact integers and bytes that come
// out. Floats or 16-bit samples enter through MakeAudioClip, and ToInt16 or EncodeWav turns them
// into output that little-endian readers pick apart. The log is shared by the whole program, so a
// test that looks for a message clears it first. The last test fills a clip from a second thread,
// which has to be joined before the test ends.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would not
    // fit a signed int.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
// The cast to int16_t brings the sign back: bytes 0x00, 0xE0 make 0xE000, read as -8192.
int16_t Read16(const std::vector<uint8_t>& b, size_t at) {
    return int16_t(uint16_t(b[at] | b[at + 1] << 8));
}

TEST(AudioClip, ConvertsToSixteenBitWithClampingAndNoNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AudioClipPtr c =
        MakeAudioClip("c", 2, std::vector<float>{0.f, 1.f, -1.f, 0.5f, 1.7f, -3.f, nan, 0.f});
    EXPECT_EQ(c->frames(), 4u);
    EXPECT_DOUBLE_EQ(c->length(), 4.0 / kAudioSampleRate);
    const std::vector<int16_t> s = c->ToInt16();
    // The scale is 32767 both ways, so -1 gives -32767; 0.5 gives 16383.5, rounded to 16384.
    EXPECT_EQ(s, (std::vector<int16_t>{0, 32767, -32767, 16384, 32767, -32767, 0, 0}));

    // Read back as mono, the interleaved samples keep their indices, so 1 and 3 still hold 1.0 and
    // 0.5.
    AudioClipPtr back = MakeAudioClip("back", 1, std::span<const int16_t>(s));
    EXPECT_NEAR(back->samples[1], 1.f, 1e-4f);
    EXPECT_NEAR(back->samples[3], 0.5f, 1e-4f);
}

TEST(AudioClip, OddShapesAreFixedAndLogged) {
    Debug::Clear();
    AudioClipPtr six = MakeAudioClip("six", 6, std::vector<float>(10, 0.1f));
    EXPECT_EQ(six->channels, 1);
    AudioClipPtr odd = MakeAudioClip("odd", 2, std::vector<float>(5, 0.1f));
    EXPECT_EQ(odd->samples.size(), 4u);
    EXPECT_TRUE(Debug::Contains("'six'"));
    EXPECT_TRUE(Debug::Contains("'odd'"));
    AudioClipPtr empty = MakeAudioClip("empty", 1, std::vector<float>{});
    EXPECT_EQ(empty->frames(), 0u);
    // An average over no samples must not become 0/0, as NaN would fail this comparison.
    EXPECT_EQ(empty->Rms(), 0.f);
}

TEST(Wav, ImageHasAPcmHeaderAndTheSamples) {
    AudioClipPtr c = MakeAudioClip("w", 2, std::vector<float>{0.25f, -0.25f, 1.f, -1.f});
    const std::vector<uint8_t> w = EncodeWav(*c);
    ASSERT_EQ(w.size(), 44u + 8u);
    EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own first eight bytes: 52 - 8 = 44.
    EXPECT_EQ(Read32(w, 4), 36u + 8u);
    EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Read16(w, 22), 2);                               // channels
    EXPECT_EQ(Read32(w, 24), uint32_t(kAudioSampleRate));      // rate
    EXPECT_EQ(Read32(w, 28), uint32_t(kAudioSampleRate) * 4);  // bytes per second
    EXPECT_EQ(Read16(w, 34), 16);                              // bits
    EXPECT_EQ(std::memcmp(w.data() + 36, "data", 4), 0);
    EXPECT_EQ(Read32(w, 40), 8u);
    EXPECT_EQ(Read16(w, 44), 8192);
    EXPECT_EQ(Read16(w, 46), -8192);
    EXPECT_EQ(Read16(w, 48), 32767);
    EXPECT_EQ(Read16(w, 50), -32767);
}

TEST(Wav, UnwritablePathIsLoggedNotFatal) {
    Debug::Clear();
    AudioClipPtr c = MakeAudioClip("w", 1, std::vector<float>(8, 0.f));
    EXPECT_FALSE(WriteWav(*c, "/nonexistent-dir/x.wav"));
    EXPECT_TRUE(Debug::Contains("could not write 'w'"));
}

// A streamed clip is made only when asked for, once, and reads back as it was written.
TEST(AudioClip, StreamIsMadeOnceWhenFirstAskedFor) {
    auto clip = std::make_shared<AudioClip>();
    clip->channels = 2;
    clip->stream = std::make_shared<PcmStream>(2, 3);
    int starts = 0;
    // Declared outside the starter so the test can join it; destroying a joinable std::thread ends
    // the program.
    std::thread writer;
    clip->stream->SetStarter([&] {
        ++starts;
        writer = std::thread([s = clip->stream] {
            const int16_t frames[6] = {0, 16384, -32768, 32767, 100, -100};
            std::copy(frames, frames + 6, s->writable());
            s->Publish(1);
            s->Publish(3);
            s->Finish();
        });
    });
    EXPECT_EQ(clip->frames(), 3u);
    EXPECT_EQ(clip->stream->Ready(), 0u);
    EXPECT_EQ(starts, 0);  // nothing asked yet: nothing made

    // Asking for samples runs the starter and waits for all three frames. Stored 16-bit values
    // pass unchanged, so -32768 survives here.
    EXPECT_EQ(clip->ToInt16(), (std::vector<int16_t>{0, 16384, -32768, 32767, 100, -100}));
    clip->stream->Start();
    EXPECT_NEAR(clip->Peak(), 1.f, 1e-6f);
    EXPECT_EQ(starts, 1);
    writer.join();
}

}  // namespace
}  // namespace wm
