// The synthesized sounds: every clip is audible, never clips, has the length it should, comes
// out the same on every run, and every animal kind sounds like itself.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>

#include "engine/audio/Synth.h"
#include "engine/audio/SynthInternal.h"
#include "engine/core/Log.h"

namespace wm {
namespace {

bool AllFinite(const AudioClip& c) {
    for (float s : c.samples)
        if (!std::isfinite(s)) return false;
    return true;
}

// Headless runs use silent stand-ins of these lengths, so a sound ends at the same moment
// with and without a sound card.
TEST(Synth, SilentStandInsHaveTheRenderedLengths) {
    const struct {
        std::function<AudioClipPtr()> render;
        float seconds;
        int channels;
    } cases[] = {{synth::RenderClick, synth::kClickSeconds, 1},
                 {synth::RenderWin, synth::kWinSeconds, 1},
                 {synth::RenderLoss, synth::kLossSeconds, 1},
                 {synth::RenderGiftOpen, synth::kGiftSeconds, 2},
                 {synth::RenderBreak, synth::kBreakSeconds, 1},
                 {synth::RenderPop, synth::kPopSeconds, 1}};
    for (const auto& c : cases) {
        AudioClipPtr clip = c.render();
        SCOPED_TRACE(clip->name);
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->frames(), size_t(std::lround(c.seconds * kAudioSampleRate)));
    }
    EXPECT_EQ(Synth::MusicLoop()->frames(), synth::MusicLoopFrames());
    AudioClip silent;
    silent.channels = 2;
    silent.silentFrames = synth::MusicLoopFrames();
    EXPECT_DOUBLE_EQ(silent.length(), Synth::MusicLoop()->length());
}

TEST(Synth, EveryClipIsAudibleUnclippedAndAsLongAsItShouldBe) {
    const struct {
        const char* name;
        std::function<AudioClipPtr()> make;
        double minSeconds, maxSeconds;
        int channels;
        bool loops;
    } cases[] = {
        {"click", Synth::Click, 0.025, 0.0251, 1, false},
        {"win", Synth::Win, 0.8, 2.0, 1, false},
        {"loss", Synth::Loss, 0.8, 2.0, 1, false},
        {"gift_open", Synth::GiftOpen, 0.6, 2.0, 2, false},
        {"break", Synth::Break, 0.15, 0.6, 1, false},
        {"pop", Synth::Pop, 0.04, 0.2, 1, false},
        {"music_loop", Synth::MusicLoop, 76.79, 76.81, 2, true},  // 32 bars at 100 bpm
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClipPtr clip = c.make();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name, c.name);
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);
        EXPECT_TRUE(AllFinite(*clip));
        EXPECT_LE(clip->Peak(), 1.f);
        EXPECT_GT(clip->Peak(), 0.3f);
        EXPECT_GT(clip->Rms(), 0.02f);
        // Effects start and end at rest, so none starts or stops with a click (the loop's
        // join has its own test).
        if (!c.loops) {
            EXPECT_LT(std::fabs(clip->samples.front()), 0.01f);
            EXPECT_LT(std::fabs(clip->samples.back()), 0.01f);
        }
    }
}

TEST(Synth, AnimalVoicesAreAudibleUnclippedAndShort) {
    for (int kind = 0; kind < Synth::kAnimalKinds; ++kind) {
        SCOPED_TRACE(kind);
        AudioClipPtr clip = Synth::AnimalVoice(kind);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_GE(clip->length(), 0.1);
        EXPECT_LE(clip->length(), 1.6);
        EXPECT_TRUE(AllFinite(*clip));
        EXPECT_LE(clip->Peak(), 1.f);
        EXPECT_GT(clip->Rms(), 0.05f);
        EXPECT_NE(Synth::AnimalVoiceLabel(kind), "?");
        EXPECT_NE(clip->name.find(Synth::AnimalVoiceLabel(kind)), std::string::npos);
        // Where nothing hears it, the silent stand-in has exactly this length.
        EXPECT_EQ(Synth::AnimalVoiceFrames(Synth::AnimalPreset(kind)), clip->frames());
    }
}

TEST(Synth, MusicSitsWellUnderTheEffects) {
    AudioClipPtr music = Synth::MusicLoop();
    EXPECT_LE(music->Peak(), 0.5f);
    for (const auto& fx : {Synth::Win(), Synth::Loss(), Synth::GiftOpen(), Synth::Break()}) {
        SCOPED_TRACE(fx->name);
        EXPECT_GT(fx->Peak(), music->Peak() * 1.2f);
    }
}

TEST(Synth, MusicLoopJoinsWithoutASeam) {
    const AudioClip& m = *Synth::MusicLoop();
    const std::vector<int16_t> pcm = m.ToInt16();  // waits for the streamed track
    const size_t frames = m.frames();
    ASSERT_EQ(pcm.size(), frames * 2);
    for (int ch = 0; ch < 2; ++ch) {
        // The step from the last frame to the first is no bigger than steps inside the track.
        double sumStep = 0.0;
        for (size_t i = 1; i < frames; ++i)
            sumStep += std::abs(pcm[i * 2 + ch] - pcm[(i - 1) * 2 + ch]);
        const double meanStep = sumStep / double(frames - 1);
        const int join = std::abs(pcm[size_t(ch)] - pcm[(frames - 1) * 2 + ch]);
        EXPECT_LT(join, 4.0 * meanStep) << "channel " << ch;
    }
}

TEST(Synth, OutputIsDeterministicAndCached) {
    // The music comes out bit for bit the same however many threads render it.
    AudioClipPtr one = synth::RenderMusicLoop(1);
    AudioClipPtr four = synth::RenderMusicLoop(4);
    EXPECT_EQ(one->ToInt16(), four->ToInt16());
    EXPECT_EQ(one->ToInt16(), Synth::MusicLoop()->ToInt16());

    const VoiceParams p = Synth::AnimalPreset(20);
    EXPECT_EQ(Synth::AnimalVoice(p, "a", 7)->samples, Synth::AnimalVoice(p, "b", 7)->samples);
    EXPECT_NE(Synth::AnimalVoice(p, "a", 7)->samples, Synth::AnimalVoice(p, "a", 8)->samples);

    EXPECT_EQ(Synth::Click(), Synth::Click());
    EXPECT_EQ(Synth::AnimalVoice(3), Synth::AnimalVoice(3));
    EXPECT_GE(Synth::WarmUp(), 0.0);
    EXPECT_EQ(Synth::Click(), Synth::Click());
}

// --- Telling the animals apart ---

// Power in 24 log-spaced bands (80 Hz .. 16 kHz) averaged over the clip, as log10 of the
// share of each band: a rough picture of how the voice sounds, whatever its level.
std::vector<double> Bands(const AudioClip& clip) {
    constexpr int kN = 1024, kBands = 24;
    std::vector<double> bands(kBands, 1e-12);
    const auto& x = clip.samples;
    for (size_t start = 0; start + kN <= x.size(); start += kN / 2) {
        std::vector<std::complex<double>> a(kN);
        for (int i = 0; i < kN; ++i) {
            double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kN - 1));
            a[size_t(i)] = x[start + size_t(i)] * w;
        }
        // In-place radix-2 FFT.
        for (int i = 1, j = 0; i < kN; ++i) {
            int bit = kN >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(a[size_t(i)], a[size_t(j)]);
        }
        for (int len = 2; len <= kN; len <<= 1) {
            std::complex<double> wl = std::polar(1.0, -2.0 * M_PI / len);
            for (int i = 0; i < kN; i += len) {
                std::complex<double> w = 1.0;
                for (int k = 0; k < len / 2; ++k, w *= wl) {
                    auto u = a[unsigned(i + k)], v = a[unsigned(i + k + len / 2)] * w;
                    a[unsigned(i + k)] = u + v;
                    a[unsigned(i + k + len / 2)] = u - v;
                }
            }
        }
        for (int k = 1; k < kN / 2; ++k) {
            double hz = double(k) * kAudioSampleRate / kN;
            double b = std::log(hz / 80.0) / std::log(16000.0 / 80.0) * kBands;
            if (b < 0 || b >= kBands) continue;
            bands[size_t(b)] += std::norm(a[size_t(k)]);
        }
    }
    double total = 0;
    for (double b : bands) total += b;
    for (double& b : bands) b = std::log10(b / total);
    return bands;
}

// Mean difference of two band pictures, in decades of power.
double SpectralDistance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d += std::fabs(std::max(a[i], -6.0) - std::max(b[i], -6.0));
    return d / double(a.size());
}

TEST(Synth, EveryAnimalKindSoundsDifferent) {
    std::vector<std::vector<double>> bands;
    bands.reserve(Synth::kAnimalKinds);
    for (int k = 0; k < Synth::kAnimalKinds; ++k) bands.push_back(Bands(*Synth::AnimalVoice(k)));
    // The same voice with other breath noise and wobble is "the same animal"...
    const double same =
        SpectralDistance(bands[18], Bands(*Synth::AnimalVoice(Synth::AnimalPreset(18), "moo", 99)));
    EXPECT_LT(same, 0.05);
    // ...while every two kinds differ clearly (the closest pairs, moo and low moo, trumpet
    // and bleat, sit near 0.25).
    for (int a = 0; a < Synth::kAnimalKinds; ++a) {
        for (int b = a + 1; b < Synth::kAnimalKinds; ++b) {
            EXPECT_GT(SpectralDistance(bands[size_t(a)], bands[size_t(b)]), 0.15)
                << Synth::AnimalVoiceLabel(a) << " vs " << Synth::AnimalVoiceLabel(b);
        }
    }
}

TEST(Synth, LowVoicesAreLowAndBirdsAreHigh) {
    // Spectral centroid in Hz of a clip.
    auto centroid = [](const AudioClip& c) {
        std::vector<double> b = Bands(c);
        double num = 0, den = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            double hz = 80.0 * std::pow(16000.0 / 80.0, (double(i) + 0.5) / double(b.size()));
            double p = std::pow(10.0, b[i]);
            num += p * hz;
            den += p;
        }
        return num / den;
    };
    const double cow = centroid(*Synth::AnimalVoice(18)),
                 muskOx = centroid(*Synth::AnimalVoice(23));
    const double chick = centroid(*Synth::AnimalVoice(17)),
                 parrot = centroid(*Synth::AnimalVoice(2));
    EXPECT_LT(cow, 1500.0);
    EXPECT_LT(muskOx, cow);
    EXPECT_GT(chick, 2500.0);
    EXPECT_GT(parrot, 1500.0);
}

TEST(Synth, BadKindsAndParametersFallBackToSomethingPlayable) {
    Debug::Clear();
    EXPECT_EQ(Synth::AnimalVoice(-1), Synth::Pop());
    EXPECT_EQ(Synth::AnimalVoice(Synth::kAnimalKinds), Synth::Pop());
    EXPECT_TRUE(Debug::Contains("no voice for animal kind 29"));
    EXPECT_EQ(Synth::AnimalVoiceLabel(99), "?");
    EXPECT_EQ(Synth::AnimalPreset(-5).pitch.start, Synth::AnimalPreset(0).pitch.start);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    VoiceParams bad{.pitch = {nan, -5.f, inf},
                    .midAt = 2.f,
                    .length = -1.f,
                    .calls = 1000,
                    .gap = nan,
                    .vibratoRate = inf,
                    .vibratoDepth = 100.f,
                    .buzz = 9.f,
                    .formant = {0.f, nan, 1e9f},
                    .resonance = 0.f,
                    .attack = nan,
                    .release = -3.f,
                    .peak = 5.f};
    AudioClipPtr clip = Synth::AnimalVoice(bad, "bad");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(AllFinite(*clip));
    EXPECT_LE(clip->Peak(), 1.f);
    EXPECT_GT(clip->frames(), 0u);
    EXPECT_LE(clip->length(), 8 * 3.0 + 7 * 1.0 + 0.1);
}

}  // namespace
}  // namespace wm
