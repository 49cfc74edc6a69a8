// Audio clips: immutable blocks of PCM at 44100 Hz that every part of the engine shares.
// A clip is made once (synthesized at start-up) and handed around as a shared pointer to const.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace wm {

// Every clip and every device runs at this rate (frames per second).
inline constexpr int kAudioSampleRate = 44100;

struct AudioClip {
    std::string name;            // shown in logs and in the null device's record
    int channels = 1;            // 1 = mono, 2 = stereo (interleaved left, right)
    std::vector<float> samples;  // interleaved, nominal range -1..1
    // A silent clip has a length and no samples: made where nothing can hear it (headless
    // runs), so a long track costs neither its synthesis nor its memory.
    size_t silentFrames = 0;

    // Frames (one sample per channel); 0 for an empty clip.
    size_t frames() const {
        if (samples.empty()) return silentFrames;
        return channels > 0 ? samples.size() / size_t(channels) : 0;
    }
    // Length in seconds.
    double length() const { return double(frames()) / kAudioSampleRate; }
    // Largest absolute sample value.
    float Peak() const;
    // Root mean square over all samples (0 for an empty clip).
    float Rms() const;
    // Samples as signed 16-bit, clamped to the range; same channel layout.
    std::vector<int16_t> ToInt16() const;
};

// Clips are shared and never change once made.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Makes a clip from float samples. `channels` other than 1 or 2, or a sample count that does
// not fill whole frames, is logged and fixed (mono / trailing samples dropped).
AudioClipPtr MakeAudioClip(std::string name, int channels, std::vector<float> samples);
// Same from signed 16-bit samples.
AudioClipPtr MakeAudioClip(std::string name, int channels, std::span<const int16_t> samples);

}  // namespace wm
