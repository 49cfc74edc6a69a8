// Audio sources as components, over the services' audio device, and the system that moves
// the device's clock on every frame. Without a device (none set) sources stay silent.
#pragma once

#include <functional>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioHandle.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"

namespace wm {

class IAudioDevice;

class AudioSource : public Behaviour {
  public:
    AudioClipPtr clip;  // what Play() plays
    // Makes `clip` on the first Play() when it is empty: a sound made by code costs nothing
    // until it is first heard (dozens of animal voices wait in the skin templates).
    std::function<AudioClipPtr()> makeClip;
    float volume = 1.f;  // 0..1
    bool loop = false;
    // A music source drives the device's one music track: Play starts it from the beginning,
    // Stop ends it at once.
    bool music = false;

    // Plays `clip` from its beginning, replacing what this source was playing.
    void Play();
    void Stop();
    bool isPlaying() const;
    // Plays `c` on top of whatever sounds; several overlap and none cuts another off.
    void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1.f);

    void OnDestroy() override;

  private:
    IAudioDevice* Device() const;
    SourceHandle source_;
};

// Advances the device by real (unscaled) time once per frame.
class AudioSystem : public EngineSystem {
  public:
    void EndFrame() override;
};

}  // namespace wm
