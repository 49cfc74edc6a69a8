// The music loop: 32 bars at 100 bpm in C major. Pad, electric piano, bass, a soft lead with
// echoes and a quiet two-bar drum pattern. Every sound is a note rendered on its own, so the
// track can be cut into time slices rendered side by side, and tails that run past the end
// wrap round to the start: the loop joins without a seam.
#include <array>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "engine/audio/SynthDsp.h"
#include "engine/audio/SynthInternal.h"

namespace wm::synth {
using namespace wm::dsp;

namespace {

constexpr float kBeat = 60.f / 100.f;  // seconds per beat at 100 bpm
constexpr int kBars = 32;
constexpr int kBeatsPerBar = 4;
constexpr float kLoopSeconds = kBars * kBeatsPerBar * kBeat;

enum class Inst { Pad, Keys, Bass, Lead, Kick, Snare, Hat, OpenHat };

struct Note {
    Inst inst;
    float beat;                   // from the start of the loop
    float len;                    // beats held
    std::array<float, 3> midi{};  // one to three tones sounding together (a chord)
    int tones = 1;
    float vel = 1.f;
    float pan = 0.f;
    float detune = 0.f;    // semitones
    int echoes = 0;        // copies a dotted eighth apart, thrown left and right
    uint32_t variant = 0;  // noise seed of drums; equal notes share one rendering
};

struct Chord {
    float root;  // bass note
    float tones[3];
};
constexpr Chord kC{48, {60, 64, 67}};
constexpr Chord kG{43, {59, 62, 67}};
constexpr Chord kAm{45, {57, 60, 64}};
constexpr Chord kF{41, {57, 60, 65}};

struct MelodyNote {
    float beat, len, midi;
};
using Bar = std::vector<MelodyNote>;

// Lead phrases, one bar each.
const std::vector<Bar>& PhraseA() {
    static const std::vector<Bar> a = {
        {{0, 1, 79}, {1, 1, 76}, {2, 1, 79}, {3, .5f, 81}, {3.5f, .5f, 79}},
        {{0, 1.5f, 74}, {1.5f, .5f, 71}, {2, 1.5f, 74}},
        {{0, 1, 72}, {1, 1, 76}, {2, 1.5f, 81}, {3.5f, .5f, 79}},
        {{0, 1, 77}, {1, .5f, 76}, {1.5f, .5f, 74}, {2, 2, 72}},
        {{0, .5f, 76}, {.5f, .5f, 79}, {1, 1, 84}, {2, .5f, 83}, {2.5f, .5f, 81}, {3, 1, 79}},
        {{0, 1.5f, 79}, {1.5f, .5f, 81}, {2, 1, 83}, {3, 1, 86}},
        {{0, 1.5f, 84}, {1.5f, .5f, 83}, {2, 1, 81}, {3, 1, 76}},
        {{0, 1, 77}, {1, 1, 81}, {2, 2, 79}},
    };
    return a;
}
const std::vector<Bar>& PhraseB() {
    static const std::vector<Bar> b = {
        {{0, 2, 76}, {2, 1, 72}, {3, 1, 74}},
        {{0, 2, 72}, {2, 2, 69}},
        {{0, 1, 67}, {1, 1, 72}, {2, 2, 76}},
        {{0, 3, 74}},
        {{0, 2, 81}, {2, 1, 79}, {3, 1, 76}},
        {{0, 2, 77}, {2, 1, 81}, {3, 1, 84}},
        {{0, 1.5f, 79}, {1.5f, .5f, 76}, {2, 2, 72}},
        {{0, 1, 74}, {1, .5f, 76}, {1.5f, .5f, 77}, {2, 1, 79}, {3, 1, 71}},
    };
    return b;
}
// The last phrase comes home to C so the loop lands on its first bar.
const std::vector<Bar>& PhraseEnd() {
    static const std::vector<Bar> e = {
        PhraseA()[0],
        PhraseA()[1],
        PhraseA()[2],
        PhraseA()[3],
        PhraseA()[4],
        PhraseA()[5],
        {{0, 1.5f, 84}, {1.5f, .5f, 83}, {2, 1, 81}, {3, 1, 79}},
        {{0, 1, 77}, {1, 1, 76}, {2, 1.5f, 72}},
    };
    return e;
}

std::vector<Note> BuildSong() {
    std::vector<Note> song;
    auto add = [&](Note n) { song.push_back(n); };
    auto one = [](float midi) { return std::array<float, 3>{midi, 0.f, 0.f}; };
    const Chord* verse[4] = {&kC, &kG, &kAm, &kF};
    const Chord* bridge[4] = {&kAm, &kF, &kC, &kG};
    for (int bar = 0; bar < kBars; ++bar) {
        const bool inBridge = bar >= 16 && bar < 24;
        const bool inBreak = bar >= 8 && bar < 16;  // no lead: the keys break the chords up
        const Chord& ch = inBridge ? *bridge[bar % 4] : *verse[bar % 4];
        const std::array<float, 3> chord{ch.tones[0], ch.tones[1], ch.tones[2]};
        const float b0 = float(bar * kBeatsPerBar);

        // Pad: the chord held for the bar, two slightly detuned layers spread apart.
        add({.inst = Inst::Pad,
             .beat = b0,
             .len = 4.f,
             .midi = chord,
             .tones = 3,
             .vel = 0.085f,
             .pan = -0.6f,
             .detune = -0.07f});
        add({.inst = Inst::Pad,
             .beat = b0,
             .len = 4.f,
             .midi = chord,
             .tones = 3,
             .vel = 0.085f,
             .pan = 0.6f,
             .detune = 0.07f});
        // Keys.
        if (inBreak) {
            const int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
            for (int s = 0; s < 8; ++s) {
                float n = order[s] == 3 ? ch.tones[0] + 12.f : ch.tones[order[s]];
                add({.inst = Inst::Keys,
                     .beat = b0 + 0.5f * float(s),
                     .len = 0.45f,
                     .midi = one(n + 12.f),
                     .vel = 0.2f,
                     .pan = s % 2 ? 0.35f : -0.35f});
            }
        } else {
            const float hits[][2] = {{0.f, 1.2f}, {1.5f, 0.4f}, {2.5f, 1.2f}};
            for (const auto& h : hits)
                add({.inst = Inst::Keys,
                     .beat = b0 + h[0],
                     .len = h[1],
                     .midi = chord,
                     .tones = 3,
                     .vel = h[0] == 0.f ? 0.2f : 0.15f,
                     .pan = -0.25f});
        }
        // Bass: root, a push on the and of two, the fifth and the octave leading on.
        const float bass[][3] = {
            {0, 1.4f, 0}, {1.5f, .4f, 0}, {2, .9f, 0}, {3, .45f, 7}, {3.5f, .45f, 12}};
        for (const auto& b : bass)
            add({.inst = Inst::Bass,
                 .beat = b0 + b[0],
                 .len = b[1],
                 .midi = one(ch.root + b[2]),
                 .vel = 0.5f});

        // Drums: two-bar pattern on eighths, lighter in the bridge.
        const bool second = bar % 2 == 1;
        for (int s = 0; s < 8; ++s) {
            const float at = b0 + 0.5f * float(s);
            bool kick = s == 0 || s == 4 || (second && s == 3);
            if (inBridge) kick = s == 0;
            if (kick) add({.inst = Inst::Kick, .beat = at, .len = 0.5f, .vel = 0.32f});
            if (s == 2 || s == 6)
                add({.inst = Inst::Snare,
                     .beat = at,
                     .len = 0.5f,
                     .vel = inBridge ? 0.16f : 0.22f});
            const bool open = second && s == 7;
            add({.inst = open ? Inst::OpenHat : Inst::Hat,
                 .beat = at,
                 .len = 0.5f,
                 .vel = open ? 0.1f : (s % 2 ? 0.12f : 0.07f),
                 .pan = 0.3f,
                 .variant = uint32_t(s % 4)});
        }

        // Lead.
        const Bar* phrase = nullptr;
        if (bar < 8) phrase = &PhraseA()[size_t(bar)];
        if (inBridge) phrase = &PhraseB()[size_t(bar - 16)];
        if (bar >= 24) phrase = &PhraseEnd()[size_t(bar - 24)];
        if (phrase) {
            for (const MelodyNote& m : *phrase)
                add({.inst = Inst::Lead,
                     .beat = b0 + m.beat,
                     .len = m.len,
                     .midi = one(m.midi),
                     .vel = 0.26f,
                     .pan = 0.1f,
                     .echoes = 2});
        }
    }
    return song;
}

float ReleaseOf(Inst inst) {
    switch (inst) {
        case Inst::Pad:
            return 0.8f;
        case Inst::Keys:
            return 0.2f;
        case Inst::Bass:
            return 0.07f;
        case Inst::Lead:
            return 0.15f;
        default:
            return 0.f;
    }
}

// Seconds a drum sounds (its own length, whatever the note says).
float DrumLength(Inst inst) {
    switch (inst) {
        case Inst::Kick:
            return 0.4f;
        case Inst::Snare:
            return 0.25f;
        case Inst::Hat:
            return 0.06f;
        case Inst::OpenHat:
            return 0.3f;
        default:
            return 0.f;
    }
}

int NoteFrames(const Note& n) {
    float d = DrumLength(n.inst);
    return Frames(d > 0.f ? d : n.len * kBeat + ReleaseOf(n.inst));
}

// The drums' part of RenderNote: one pitched or noisy hit into o[0..count).
void RenderDrum(const Note& n, float* o, int count, Rng& rng) {
    Phasor osc;
    switch (n.inst) {
        case Inst::Kick: {
            Decay pitch(0.035f), amp(0.16f);
            const int attack = Frames(0.002f);
            for (int i = 0; i < count; ++i) {
                float f = 48.f + 95.f * pitch.Next();
                float click = i < attack ? float(i) / float(attack) : 1.f;
                o[i] = Sin1(osc.Tick(f)) * click * amp.Next();
            }
            break;
        }
        case Inst::Snare: {
            Svf bp;
            bp.Set(1900.f, 0.8f);
            Decay drop(0.02f), body(0.045f), hiss(0.07f);
            const int attack = Frames(0.001f);
            for (int i = 0; i < count; ++i) {
                bp.Tick(rng.Signed());
                float tone = 0.6f * Sin1(osc.Tick(180.f + 40.f * drop.Next())) * body.Next();
                float click = i < attack ? float(i) / float(attack) : 1.f;
                o[i] = (tone + bp.bp * 1.4f * hiss.Next()) * click;
            }
            break;
        }
        case Inst::Hat:
        case Inst::OpenHat: {
            Svf hp;
            hp.Set(7500.f, 0.7f);
            Decay amp(n.inst == Inst::Hat ? 0.018f : 0.09f);
            for (int i = 0; i < count; ++i) {
                hp.Tick(rng.Signed());
                o[i] = hp.hp * amp.Next();
            }
            break;
        }
        default:
            break;
    }
}

// Renders note n (mono, every frame of it) into out.
void RenderNote(const Note& n, std::vector<float>& out) {
    const int count = NoteFrames(n);
    out.assign(size_t(count), 0.f);
    const float len = n.len * kBeat;
    const float rel = ReleaseOf(n.inst);
    const int tones = std::clamp(n.tones, 1, 3);
    float hz[3];
    for (int k = 0; k < 3; ++k) hz[k] = MidiHz(n.midi[size_t(k)] + n.detune);
    Rng rng(n.variant * 747796405u + 1u);
    Phasor a[3], b[3];
    float* o = out.data();
    switch (n.inst) {
        case Inst::Pad: {
            OnePole lp1, lp2;
            lp1.SetCutoff(1100.f);
            lp2.SetCutoff(1100.f);
            NoteEnvelope env(len, 0.35f, 0.f, 1.f, rel);
            for (int i = 0; i < count; ++i) {
                float x = 0.f;
                for (int k = 0; k < tones; ++k) x += Triangle(a[k].Tick(hz[k]));
                o[i] = lp2.LowPass(lp1.LowPass(x)) * env.Next();
            }
            break;
        }
        case Inst::Keys: {
            // Two-operator FM electric piano: the bell of the attack fades into a round tone.
            NoteEnvelope env(len, 0.004f, 0.7f, 0.15f, rel);
            Decay bright(0.3f);
            for (int i = 0; i < count; ++i) {
                const float index = (1.5f * bright.Next() + 0.15f) * (1.f / kTwoPi);
                float x = 0.f;
                for (int k = 0; k < tones; ++k) {
                    float m = Sin1(b[k].Tick(hz[k]));
                    x += Sin1(a[k].Tick(hz[k]) + index * m);
                }
                o[i] = x * env.Next();
            }
            break;
        }
        case Inst::Bass: {
            Svf lp;
            Decay open(0.08f);
            NoteEnvelope env(len, 0.005f, 0.35f, 0.55f, rel);
            for (int i = 0; i < count; ++i) {
                const float cut = 380.f + 900.f * open.Next();
                if ((i & 15) == 0) lp.Set(cut, 1.f);
                float ph = a[0].Tick(hz[0]);
                lp.Tick(0.6f * Sin1(ph) + 0.5f * Saw(ph, hz[0] / kFs));
                o[i] = lp.lp * env.Next();
            }
            break;
        }
        case Inst::Lead: {
            Svf lp;
            Phasor vib;
            Decay open(0.15f);
            NoteEnvelope env(len, 0.025f, 0.5f, 0.65f, rel);
            const int vibStart = Frames(0.25f), vibRamp = Frames(0.3f);
            for (int i = 0; i < count; ++i) {
                const float cut = 1400.f + 1400.f * open.Next();
                if ((i & 15) == 0) lp.Set(cut, 0.8f);
                // A little vibrato once the note has settled (semitones to a ratio, small-angle).
                float depth = 0.12f * SmoothStep(float(i - vibStart) / float(vibRamp));
                float f = hz[0] * (1.f + 0.0578f * depth * Sin1(vib.Tick(5.2f)));
                float ph = a[0].Tick(f);
                lp.Tick(0.55f * Triangle(ph) + 0.45f * Pulse(ph, f / kFs, 0.5f));
                o[i] = lp.lp * env.Next();
            }
            break;
        }
        case Inst::Kick:
        case Inst::Snare:
        case Inst::Hat:
        case Inst::OpenHat:
            RenderDrum(n, o, count, rng);
            break;
    }
    // The master low-pass, applied to each sound on its own: the filter is linear, so this
    // equals filtering the finished mix, and it needs no care at the loop's join.
    OnePole master;
    master.SetCutoff(9000.f);
    for (int i = 0; i < count; ++i) o[i] = master.LowPass(o[i]);
}

// What makes two notes sound the same (their place, level and pan aside).
using SoundKey = std::tuple<int, float, std::array<float, 3>, int, float, uint32_t>;
SoundKey KeyOf(const Note& n) {
    const bool drum = DrumLength(n.inst) > 0.f;
    return {int(n.inst), drum ? 0.f : n.len, drum ? std::array<float, 3>{} : n.midi,
            n.tones,     n.detune,           n.variant};
}

// The song with each distinct sound rendered once; notes name their sound by index.
struct Score {
    std::vector<Note> notes;
    std::vector<int> sound;                  // per note
    std::vector<std::vector<float>> sounds;  // mono renderings
};

Score Prepare(int threads, const std::atomic<bool>& cancel) {
    Score sc;
    sc.notes = BuildSong();
    std::map<SoundKey, int> index;
    std::vector<const Note*> firsts;
    for (const Note& n : sc.notes) {
        auto [it, fresh] = index.try_emplace(KeyOf(n), int(firsts.size()));
        if (fresh) firsts.push_back(&n);
        sc.sound.push_back(it->second);
    }
    sc.sounds.resize(firsts.size());
    auto renderRange = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && !cancel; ++i) RenderNote(*firsts[i], sc.sounds[i]);
    };
    if (threads <= 1) {
        renderRange(0, firsts.size());
    } else {
        // Interleaved so that long and short sounds spread over the workers.
        std::vector<std::future<void>> jobs;
        jobs.reserve(static_cast<size_t>(threads));
        for (int t = 0; t < threads; ++t) {
            jobs.push_back(std::async(std::launch::async, [&, t] {
                DenormalGuard flush;
                for (size_t i = size_t(t); i < firsts.size() && !cancel; i += size_t(threads))
                    RenderNote(*firsts[i], sc.sounds[i]);
            }));
        }
        for (auto& j : jobs) j.get();
    }
    return sc;
}

// Adds every note that sounds in frames [a, b) of the loop into out (stereo, frame a first).
void MixSlice(const Score& sc, float* out, int total, int a, int b) {
    for (size_t ni = 0; ni < sc.notes.size(); ++ni) {
        const Note& n = sc.notes[ni];
        const std::vector<float>& sound = sc.sounds[size_t(sc.sound[ni])];
        const int frames = int(sound.size());
        const int start = int(std::lround(n.beat * kBeat * kFs)) % total;
        const int echoes = std::clamp(n.echoes, 0, 2);
        for (int e = 0; e <= echoes; ++e) {
            const float pan = e == 0 ? n.pan : (e == 1 ? -0.7f : 0.7f);
            const float gain = n.vel * (e == 0 ? 1.f : (e == 1 ? 0.3f : 0.12f));
            float gl, gr;
            PanGains(pan, gl, gr);
            gl *= gain;
            gr *= gain;
            const int offset = Frames(0.75f * kBeat * float(e));
            // A tail past the end of the loop sounds again at its start.
            for (int shift : {0, -total, -2 * total}) {
                const int s0 = start + offset + shift;
                const int lo = std::max(a, s0), hi = std::min(b, s0 + frames);
                float* dst = out - size_t(a) * 2;
                for (int f = lo; f < hi; ++f) {
                    const float s = sound[size_t(f - s0)];
                    dst[size_t(f) * 2] += s * gl;
                    dst[size_t(f) * 2 + 1] += s * gr;
                }
            }
        }
    }
}

}  // namespace

size_t MusicLoopFrames() { return size_t(Frames(kLoopSeconds)); }

void RenderMusicInto(PcmStream& out, int threads, const std::atomic<bool>& cancel) {
    DenormalGuard flush;
    threads = std::clamp(threads, 1, 16);
    const int total = Frames(kLoopSeconds);
    if (out.frames() != size_t(total) || out.channels() != 2) {
        out.Finish();
        return;
    }
    const Score score = Prepare(threads, cancel);

    // The loop is mixed twice in fixed blocks, never held whole as floats: once for its level
    // (block sums added in order, so the result does not depend on the threads), once more to
    // write it out in 16 bits. Blocks are shared out over the threads.
    constexpr int kBlock = 1 << 16;
    const int blocks = (total + kBlock - 1) / kBlock;
    auto blockFrames = [&](int k) { return std::min(total, (k + 1) * kBlock) - k * kBlock; };
    auto overBlocks = [&](auto job) {
        auto worker = [&, job](int t) {
            DenormalGuard flushHere;
            std::vector<float> mix(size_t(kBlock) * 2);
            for (int k = t; k < blocks && !cancel; k += threads) {
                const int n = blockFrames(k);
                std::fill(mix.begin(), mix.begin() + ptrdiff_t(n) * 2, 0.f);
                MixSlice(score, mix.data(), total, k * kBlock, k * kBlock + n);
                job(k, mix.data(), n);
            }
        };
        std::vector<std::future<void>> jobs;
        for (int t = 1; t < threads; ++t) jobs.push_back(std::async(std::launch::async, worker, t));
        worker(0);
        for (auto& j : jobs) j.get();
    };

    std::vector<double> sums(size_t(blocks), 0.0);
    std::vector<float> peaks(size_t(blocks), 0.f);
    overBlocks([&](int k, const float* mix, int n) {
        for (size_t i = 0; i < size_t(n) * 2; ++i) {
            sums[size_t(k)] += double(mix[i]) * mix[i];
            peaks[size_t(k)] = std::max(peaks[size_t(k)], std::fabs(mix[i]));
        }
    });
    double sumSquares = 0.0;
    float peak = 0.f;
    for (int k = 0; k < blocks; ++k) {
        sumSquares += sums[size_t(k)];
        peak = std::max(peak, peaks[size_t(k)]);
    }
    // Quiet under the effects: about -23 dBFS RMS, peaks at most 0.5.
    const float rms = float(std::sqrt(sumSquares / (double(total) * 2.0)));
    const float g = rms > 0.f && peak > 0.f ? std::min(0.07f / rms, 0.5f / peak) : 1.f;

    // Blocks finish in any order; the frames from the start that are all written are published
    // as they grow, so playing can begin before the end is made.
    std::mutex publishMutex;
    std::vector<bool> written(size_t(blocks), false);
    int prefix = 0;
    int16_t* pcm = out.writable();
    overBlocks([&](int k, const float* mix, int n) {
        int16_t* dst = pcm + size_t(k) * kBlock * 2;
        for (size_t i = 0; i < size_t(n) * 2; ++i) {
            float v = mix[i] * g;
            if (!(v == v)) v = 0.f;  // NaN would make the cast undefined
            dst[i] = int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
        }
        std::lock_guard lock(publishMutex);
        written[size_t(k)] = true;
        while (prefix < blocks && written[size_t(prefix)]) ++prefix;
        out.Publish(size_t(std::min(total, prefix * kBlock)));
    });
    out.Finish();
}

AudioClipPtr MakeMusicClip() {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "music_loop";
    clip->channels = 2;
    clip->stream = std::make_shared<PcmStream>(2, MusicLoopFrames());
    return clip;
}

AudioClipPtr RenderMusicLoop(int threads) {
    AudioClipPtr clip = MakeMusicClip();
    const std::atomic<bool> never{false};
    RenderMusicInto(*clip->stream, threads, never);
    return clip;
}

}  // namespace wm::synth
