#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace wm {

float AudioClip::Peak() const {
    float peak = 0.f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

float AudioClip::Rms() const {
    if (samples.empty()) return 0.f;
    double sum = 0.0;
    for (float s : samples) sum += double(s) * s;
    return float(std::sqrt(sum / double(samples.size())));
}

std::vector<int16_t> AudioClip::ToInt16() const {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        float s = samples[i];
        if (!(s == s)) s = 0.f;  // NaN would make the cast undefined
        s = std::clamp(s, -1.f, 1.f);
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
