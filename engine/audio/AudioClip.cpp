/*
 * Hands PCM from one writer thread to its readers and turns clips into levels or 16-bit samples. A
 * stream's writer publishes a growing count of finished frames and at last marks the stream
 * finished, while readers start it on demand. The level and conversion methods first block on a
 * streamed clip, then read what was published; other clips are read from their float samples.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace wm {

// A count other than 2 becomes mono, and the same test sizes the buffer: 1000 stereo frames take
// 2000 values. The array is left uninitialised, so values past the published frames must not be
// read.
PcmStream::PcmStream(int channels, size_t frames)
    : channels_(channels == 2 ? 2 : 1),
      frames_(frames),
      pcm_(new int16_t[frames * size_t(channels == 2 ? 2 : 1)]) {}

void PcmStream::Start() const {
    // Callers arriving together wait here until the starter returns, so the starter must not call
    // Start or Wait on this stream itself.
    std::call_once(started_, [this] {
        if (starter_) starter_();
    });
}

void PcmStream::Wait() const {
    Start();
    std::unique_lock lock(mutex_);
    // The predicate covers a writer that finished before this call as well as spurious wake-ups. A
    // writer that gives up must still call Finish, or this blocks forever.
    done_.wait(lock, [this] { return finished_; });
}

bool PcmStream::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void PcmStream::Publish(size_t frames) {
    // The release store pairs with the acquire load in Ready(), so a reader that sees the new
    // count also sees the samples written before it.
    ready_.store(std::min(frames, frames_), std::memory_order_release);
}

void PcmStream::Finish() {
    {
        // Setting the flag under the mutex keeps a waiter from missing it between testing the
        // predicate and going to sleep.
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
}

namespace {
// The written part of a streamed clip, after waiting for it.
std::span<const int16_t> StreamSamples(const PcmStream& s) {
    s.Wait();
    // Uses Ready() rather than frames(), since a writer that gave up may have filled just a part.
    return {s.data(), s.Ready() * size_t(s.channels())};
}
}  // namespace

float AudioClip::Peak() const {
    float peak = 0.f;
    if (stream) {
        for (int16_t v : StreamSamples(*stream))
            peak = std::max(peak, std::fabs(float(v) / 32768.f));
        return peak;
    }
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

float AudioClip::Rms() const {
    if (stream) {
        const auto pcm = StreamSamples(*stream);
        if (pcm.empty()) return 0.f;
        double sum = 0.0;
        for (int16_t v : pcm) sum += double(v) * v;
        return float(std::sqrt(sum / double(pcm.size())) / 32768.0);
    }
    if (samples.empty()) return 0.f;
    double sum = 0.0;
    for (float s : samples) sum += double(s) * s;
    return float(std::sqrt(sum / double(samples.size())));
}

std::vector<int16_t> AudioClip::ToInt16() const {
    if (stream) {
        const auto pcm = StreamSamples(*stream);
        return {pcm.begin(), pcm.end()};
    }
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        float s = samples[i];
        if (!(s == s)) s = 0.f;  // NaN would make the cast undefined
        s = std::clamp(s, -1.f, 1.f);
        // Scales by 32767 so that 1.0 fits, while reading divides by 32768. A 16-bit -32768 thus
        // becomes -1.0 and comes back as -32767.
        out[i] = int16_t(std::lround(s * 32767.f));
    }
    return out;
}

AudioClipPtr MakeAudioClip(std::string name, int channels, std::vector<float> samples) {
    if (channels != 1 && channels != 2) {
        Debug::LogErrorf("Audio clip '{}': {} channels is not supported, using mono", name,
                         channels);
        channels = 1;
    }
    // Runs after the channel count is fixed, so the remainder never divides by zero. Seven stereo
    // samples are cut to six.
    if (samples.size() % size_t(channels) != 0) {
        Debug::LogErrorf("Audio clip '{}': {} samples do not fill whole frames, dropping the last",
                         name, samples.size());
        samples.resize(samples.size() - samples.size() % size_t(channels));
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->channels = channels;
    clip->samples = std::move(samples);
    return clip;
}

AudioClipPtr MakeAudioClip(std::string name, int channels, std::span<const int16_t> samples) {
    std::vector<float> f(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) f[i] = float(samples[i]) / 32768.f;
    return MakeAudioClip(std::move(name), channels, std::move(f));
}

}  // namespace wm
