/*
 * Turns component calls into calls on the current engine's audio device, looked up afresh each
 * time, so without an engine or device nothing sounds. Music sources share the device's one track.
 * The others get a channel of their own on first use and give it back in OnDestroy.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

namespace wm {

IAudioDevice* AudioSource::Device() const {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().services().audio.get();
}

void AudioSource::Play() {
    IAudioDevice* d = Device();
    // The made clip is kept, so makeClip runs again only while `clip` is null.
    if (!clip && makeClip) clip = makeClip();
    if (!d || !clip) return;
    if (music) {
        d->PlayMusic(clip, volume);
        return;
    }
    if (source_.IsNull() || !d->IsValid(source_)) source_ = d->CreateSource();
    d->Play(source_, clip, {volume, loop});
}

void AudioSource::Stop() {
    IAudioDevice* d = Device();
    if (!d) return;
    if (music)
        d->StopMusic();
    else if (!source_.IsNull())
        d->Stop(source_);
}

bool AudioSource::isPlaying() const {
    IAudioDevice* d = Device();
    if (!d) return false;
    if (music) return d->IsMusicPlaying();
    return !source_.IsNull() && d->IsPlaying(source_);
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
    IAudioDevice* d = Device();
    if (!d || !c) return;
    if (source_.IsNull() || !d->IsValid(source_)) source_ = d->CreateSource();
    // The source's own volume scales its one-shots: 0.5 with a volumeScale of 0.5 asks for 0.25.
    d->PlayOneShot(c, volume * volumeScale, source_);
}

void AudioSource::OnDestroy() {
    IAudioDevice* d = Device();
    if (d && !source_.IsNull() && d->IsValid(source_)) d->DestroySource(source_);
    source_ = {};
}

void AudioSystem::EndFrame() {
    if (!Engine::HasCurrent()) return;
    Engine& e = Engine::Current();
    if (auto& d = e.services().audio) d->Advance(e.clock().unscaledDeltaTime());
}

}  // namespace wm
