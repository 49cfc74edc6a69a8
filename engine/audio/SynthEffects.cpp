// Interface and obstacle effects.
#include <vector>

#include "engine/audio/SynthDsp.h"
#include "engine/audio/SynthInternal.h"

namespace wm::synth {
using namespace wm::dsp;

namespace {

// A mallet or bell: two-operator FM whose brightness fades faster than its level.
void AddBell(std::vector<float>& buf, int channels, float at, float hz, float amp, float decay,
             float ratio, float index, float pan = 0.f) {
    const int start = Frames(at);
    const int frames = int(buf.size()) / channels;
    // Six time constants take the level down to about e^-6, or 0.25 %, so stopping there is
    // inaudible. A bell that would outlast the buffer is cut at its end, and one starting past the
    // end gives a negative count and adds nothing.
    const int n = std::min(frames - start, Frames(decay * 6.f));
    float gl = 1.f, gr = 1.f;
    if (channels == 2) PanGains(pan, gl, gr);
    Phasor car, mod;
    Decay level(decay), bright(decay * 0.35f);
    const int attack = Frames(0.003f);
    for (int i = 0; i < n; ++i) {
        float env = (i < attack ? float(i) / float(attack) : 1.f) * level.Next();
        // The index is in radians but Sin1 counts in turns, hence the division: an index of 1.8
        // swings the carrier phase by at most about 0.29 turns.
        float idx = index * bright.Next() * (1.f / kTwoPi);
        float m = Sin1(mod.Tick(hz * ratio));
        float s = amp * env * Sin1(car.Tick(hz) + idx * m);
        size_t k = size_t(start + i) * channels;
        if (channels == 2) {
            // Notes are added to the buffer, so overlapping bells mix and may exceed 1 until the
            // caller normalizes.
            buf[k] += s * gl;
            buf[k + 1] += s * gr;
        } else {
            buf[k] += s;
        }
    }
}

}  // namespace

AudioClipPtr RenderClick() {
    std::vector<float> buf(size_t(Frames(kClickSeconds)));
    Phasor p;
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = float(i) / kFs;
        // The pitch drops from 1500 Hz towards 900 Hz; after 6 ms it is about 1121 Hz.
        float hz = 900.f + 600.f * std::exp(-t / 0.006f);
        float env = std::min(t / 0.0015f, 1.f) * std::exp(-t / 0.007f);
        float ph = p.Tick(hz);
        // Doubling the wrapped phase is still continuous for the sine, since a jump of one turn
        // becomes two whole turns.
        buf[i] = env * (Sin1(ph) + 0.12f * Sin1(2.f * ph));
    }
    FadeEdges(buf, 1, 0.003f);
    // Normalizing comes after the fade, which could otherwise lower the peak just set.
    NormalizePeak(buf, 0.5f);
    return MakeAudioClip("click", 1, std::move(buf));
}

AudioClipPtr RenderWin() {
    std::vector<float> buf(size_t(Frames(kWinSeconds)));
    const float notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        float at = 0.1f * float(i);
        float decay = i == 3 ? 0.45f : 0.22f;
        AddBell(buf, 1, at, MidiHz(notes[i]), 1.f, decay, 1.f, 1.8f);
        // An octave above, quieter and shorter, so it colours the strike and leaves the
        // fundamental to ring.
        AddBell(buf, 1, at, MidiHz(notes[i] + 12.f), 0.25f, decay * 0.6f, 2.f, 1.f);
    }
    // The last chord rings on under the top note.
    for (float n : {76.f, 79.f, 88.f}) AddBell(buf, 1, 0.3f, MidiHz(n), 0.35f, 0.4f, 1.f, 1.2f);
    FadeEdges(buf, 1);
    NormalizePeak(buf, 0.8f);
    return MakeAudioClip("win", 1, std::move(buf));
}

AudioClipPtr RenderLoss() {
    std::vector<float> buf(size_t(Frames(kLossSeconds)));
    struct N {
        float at, len, note;
    };
    const N notes[] = {{0.f, 0.2f, 67}, {0.24f, 0.2f, 63}, {0.48f, 0.62f, 60}};  // G4 Eb4 C4
    for (size_t k = 0; k < std::size(notes); ++k) {
        const N& n = notes[k];
        const bool last = k + 1 == std::size(notes);
        const int start = Frames(n.at);
        // The extra 0.15 s is the release passed to NoteEnv below; keep the two equal or the tail
        // is cut off. The first note therefore sounds until 0.35 s, over the second one starting
        // at 0.24 s.
        const int count = std::min(int(buf.size()) - start, Frames(n.len + 0.15f));
        Phasor p, sub;
        Svf lp;
        for (int i = 0; i < count; ++i) {
            float t = float(i) / kFs;
            // The last note sags and wavers.
            float bend = last ? -0.6f * SmoothStep((t - 0.15f) / 0.5f) : 0.f;
            float vib = last ? 0.18f * Sin1(5.f * t) * SmoothStep((t - 0.1f) / 0.2f) : 0.f;
            // Bend and vibrato are in semitones, so they add to the note number before the
            // conversion to Hz.
            float hz = MidiHz(n.note + bend + vib);
            // Updating the cutoff every 16 samples saves a tan and an exp on the others. The
            // update at i = 0 is essential: an Svf that was never set outputs silence.
            if ((i & 15) == 0) lp.Set(700.f + 1300.f * std::exp(-t / 0.12f), 0.9f);
            float ph = p.Tick(hz);
            // The sub-octave needs its own phasor, as halving the wrapped phase would jump by half
            // a turn each cycle.
            float x = 0.6f * Pulse(ph, hz / kFs, 0.4f) + 0.5f * Triangle(sub.Tick(hz * 0.5f));
            lp.Tick(x);
            buf[size_t(start) + size_t(i)] += lp.lp * NoteEnv(t, n.len, 0.012f, 0.3f, 0.75f, 0.15f);
        }
    }
    // The narrow pulse carries a DC offset; take it out.
    OnePole dc;
    // A 0.4 duty cycle averages 0.4 - 0.6 = -0.2, or -0.12 after the 0.6 gain. 25 Hz lies far
    // below the lowest tone, about 126 Hz. This filter must run before the fade, or its own tail
    // would lift the faded end off zero.
    dc.SetCutoff(25.f);
    for (float& s : buf) s = dc.HighPass(s);
    FadeEdges(buf, 1);
    NormalizePeak(buf, 0.75f);
    return MakeAudioClip("loss", 1, std::move(buf));
}

AudioClipPtr RenderGiftOpen() {
    std::vector<float> buf(size_t(Frames(kGiftSeconds)) * 2);
    // Pentatonic run over two octaves, sweeping from left to right.
    const float run[] = {79, 81, 84, 86, 88, 91, 93, 96, 98, 100, 103};
    const int count = int(std::size(run));
    for (int i = 0; i < count; ++i) {
        // Pan runs from -0.7 through 0 at the sixth note to 0.7 at the last.
        float pan = -0.7f + 1.4f * float(i) / float(count - 1);
        AddBell(buf, 2, 0.045f * float(i), MidiHz(run[i]), 0.7f, 0.3f, 2.f, 0.9f, pan);
    }
    // A soft chord to land on, then glints of high noise.
    for (float n : {84.f, 88.f, 91.f, 96.f})
        AddBell(buf, 2, 0.5f, MidiHz(n), 0.3f, 0.5f, 1.f, 0.6f, (n - 90.f) / 12.f);
    // The fixed seed makes each render identical; changing the number or order of the draws below
    // changes the sound.
    Rng rng(0x61F7u);
    for (int g = 0; g < 14; ++g) {
        float at = 0.1f + 0.9f * rng.UnitF();
        float pan = rng.Signed();
        AddBell(buf, 2, at, MidiHz(100.f + 8.f * rng.UnitF()), 0.12f, 0.06f, 2.f, 1.f, pan);
    }
    FadeEdges(buf, 2);
    NormalizePeak(buf, 0.75f);
    return MakeAudioClip("gift_open", 2, std::move(buf));
}

AudioClipPtr RenderBreak() {
    std::vector<float> buf(size_t(Frames(kBreakSeconds)));
    Rng rng(0xB4EAu);
    // Crack: a bright noise snap through a wide band.
    Svf band;
    band.Set(2200.f, 0.9f);
    // Five time constants of the 0.018 s decay. The loop writes without a bounds check, so
    // kBreakSeconds must not be shorter than this.
    const int crack = Frames(0.09f);
    for (int i = 0; i < crack; ++i) {
        float t = float(i) / kFs;
        band.Tick(rng.Signed());
        buf[size_t(i)] += 1.2f * band.bp * std::min(t / 0.0008f, 1.f) * std::exp(-t / 0.018f);
    }
    // Body: the plank's own knock, a few quickly damped modes.
    const float modes[][3] = {{410.f, 1.f, 0.05f}, {930.f, 0.6f, 0.035f}, {1710.f, 0.35f, 0.02f}};
    // Each row holds frequency in Hz, level and decay time in seconds; higher modes die sooner.
    for (const auto& m : modes) {
        Phasor p;
        for (size_t i = 0; i < buf.size(); ++i) {
            float t = float(i) / kFs;
            buf[i] += m[1] * 0.5f * std::exp(-t / m[2]) * Sin1(p.Tick(m[0]));
        }
    }
    // Splinters: smaller snaps after the crack.
    const float splinters[][2] = {{0.07f, 0.5f}, {0.12f, 0.3f}, {0.19f, 0.22f}, {0.26f, 0.12f}};
    // Each row is a start time and a level. The generator carries on from the crack, so altering
    // the crack's length also alters these snaps.
    for (const auto& s : splinters) {
        Svf b;
        b.Set(2800.f + 1500.f * rng.UnitF(), 1.4f);
        const int at = Frames(s[0]);
        const int n = std::min(int(buf.size()) - at, Frames(0.03f));
        for (int i = 0; i < n; ++i) {
            float t = float(i) / kFs;
            b.Tick(rng.Signed());
            buf[size_t(at) + size_t(i)] += s[1] * b.bp * std::exp(-t / 0.006f);
        }
    }
    FadeEdges(buf, 1);
    NormalizePeak(buf, 0.8f);
    return MakeAudioClip("break", 1, std::move(buf));
}

AudioClipPtr RenderPop() {
    std::vector<float> buf(size_t(Frames(kPopSeconds)));
    Phasor p;
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = float(i) / kFs;
        float hz = 170.f + 650.f * std::exp(-t / 0.012f);
        float env = std::min(t / 0.002f, 1.f) * std::exp(-t / 0.022f);
        buf[i] = env * Sin1(p.Tick(hz));
    }
    // The envelope is still near 1.7 % when the buffer ends at 0.09 s; the fade brings that
    // remainder to zero.
    FadeEdges(buf, 1, 0.004f);
    NormalizePeak(buf, 0.6f);
    return MakeAudioClip("pop", 1, std::move(buf));
}

}  // namespace wm::synth
