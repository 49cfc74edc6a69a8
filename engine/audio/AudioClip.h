// Audio clips: immutable blocks of PCM at 44100 Hz that every part of the engine shares.
// A clip is made once (synthesized at start-up) and handed around as a shared pointer to const.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace wm {

// Every clip and every device runs at this rate (frames per second).
inline constexpr int kAudioSampleRate = 44100;

// 16-bit frames of a long track (the music) that one thread writes while others read it: the
// first Ready() frames may be read, the rest is still being made. The storage is allocated
// untouched, so a track costs memory only as it is written, and the writing starts only when
// something asks for the frames (Start, or Wait): a track nothing can hear is never made.
class PcmStream {
  public:
    PcmStream(int channels, size_t frames);
    // What Start runs once (it starts the writer). Set before the stream is shared.
    void SetStarter(std::function<void()> starter) { starter_ = std::move(starter); }
    // Starts the writer if nobody has yet. Any thread.
    void Start() const;
    int channels() const { return channels_; }
    size_t frames() const { return frames_; }
    // Frames from the start that are written and may be read (from any thread).
    size_t Ready() const { return ready_.load(std::memory_order_acquire); }
    const int16_t* data() const { return pcm_.get(); }
    // Starts the writer and blocks until it has finished (or given up).
    void Wait() const;
    bool Finished() const;

    // Writer side: one thread.
    int16_t* writable() { return pcm_.get(); }
    void Publish(size_t frames);  // the first `frames` are written
    void Finish();                // no more writes; wakes Wait()

  private:
    int channels_;
    size_t frames_;
    std::unique_ptr<int16_t[]> pcm_;
    std::atomic<size_t> ready_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    bool finished_ = false;
    std::function<void()> starter_;
    mutable std::once_flag started_;
};

struct AudioClip {
    std::string name;            // shown in logs and in the null device's record
    int channels = 1;            // 1 = mono, 2 = stereo (interleaved left, right)
    std::vector<float> samples;  // interleaved, nominal range -1..1
    // A silent clip has a length and no samples: made where nothing can hear it (headless
    // runs), so a long track costs neither its synthesis nor its memory.
    size_t silentFrames = 0;
    // A streamed clip (the music) has no float samples: its 16-bit frames arrive here, made
    // off the main thread while the game already runs.
    std::shared_ptr<PcmStream> stream;

    // Frames (one sample per channel); 0 for an empty clip.
    size_t frames() const {
        if (stream) return stream->frames();
        if (samples.empty()) return silentFrames;
        return channels > 0 ? samples.size() / size_t(channels) : 0;
    }
    // Length in seconds.
    double length() const { return double(frames()) / kAudioSampleRate; }
    // Largest absolute sample value. These three wait for a streamed clip to be finished.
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
