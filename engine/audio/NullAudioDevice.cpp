/*
 * Simulates playback without sound by moving positions through clips as time is passed in.
 * Sources, one-shot voices and the music share one Track form, and Advance takes them all through
 * Step, which decides whether a track loops or ends. Starts, stops and the ends of sources and
 * voices go through Record into a bounded event log. Sources stay in their pool until destroyed,
 * whereas a voice leaves its pool as soon as it ends.
 */
#include "engine/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace wm {

std::string_view AudioEventKindName(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::SourcePlay:
            return "SourcePlay";
        case AudioEventKind::SourceStop:
            return "SourceStop";
        case AudioEventKind::SourceEnd:
            return "SourceEnd";
        case AudioEventKind::OneShot:
            return "OneShot";
        case AudioEventKind::OneShotEnd:
            return "OneShotEnd";
        case AudioEventKind::MusicStart:
            return "MusicStart";
        case AudioEventKind::MusicStop:
            return "MusicStop";
    }
    return "?";
}

float SanitizeVolume(float volume, std::string_view what) {
    // Tested first because a NaN compares false with both bounds and would pass through clamp
    // unchanged. Other values are clamped: 1.5 gives 1 and -0.2 gives 0.
    if (std::isnan(volume)) {
        Debug::LogErrorf("Audio: {} volume is not a number, using 0", what);
        return 0.f;
    }
    return std::clamp(volume, 0.f, 1.f);
}

void NullAudioDevice::Record(AudioEventKind kind, const AudioClipPtr& clip, float volume,
                             SourceHandle source, VoiceHandle voice) {
    // Counts on even while recording is off, so a gap in the order numbers shows that events went
    // unrecorded.
    ++order_;
    if (!recording_) return;
    events_.push_back(
        {kind, order_, now_, clip ? clip->name : std::string(), source, voice, volume});
    // One event is added per call, so dropping one from the front is enough to keep the newest
    // kMaxEvents.
    if (events_.size() > kMaxEvents) events_.pop_front();
}

int NullAudioDevice::CountEvents(AudioEventKind kind, std::string_view clip) const {
    // Counts just the events still held in the log. An empty clip name matches every clip.
    return int(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
        return e.kind == kind && (clip.empty() || e.clip == clip);
    }));
}

// Moves one track on and returns true only in the step in which it ends, so the caller records one
// end event. The length comes from the clip's frame count, so a silent clip without samples still
// lasts its proper time. Reaching the length exactly counts as the end.
bool NullAudioDevice::Step(Track& t, double seconds) {
    if (!t.playing) return false;
    const double length = t.clip ? t.clip->length() : 0.0;
    t.position += seconds;
    if (t.position < length) return false;
    // A zero-length clip cannot loop (and must not reach the remainder below).
    if (t.loop && length > 0.0) {
        // Keeps the overshoot so that the loop stays in time: a 2 s clip at 1.9 s advanced by 0.5
        // s continues at 0.4 s. The remainder also covers a step longer than several loops.
        t.position = std::fmod(t.position, length);
        return false;
    }
    t.playing = false;
    t.position = 0.0;
    return true;
}

// --- Sources ---

SourceHandle NullAudioDevice::CreateSource() { return sources_.Create({}); }

void NullAudioDevice::DestroySource(SourceHandle source) {
    // Must come before Destroy, while the handle still resolves, so that a playing source leaves a
    // SourceStop event.
    Stop(source);
    sources_.Destroy(source);
}

bool NullAudioDevice::IsValid(SourceHandle source) const { return sources_.Get(source); }

bool NullAudioDevice::Play(SourceHandle source, const AudioClipPtr& clip, PlayParams params) {
    Track* t = sources_.Get(source);
    if (!t) {
        Debug::LogErrorf("Audio: play of '{}' on an invalid source", clip ? clip->name : "");
        return false;
    }
    if (!clip) {
        Debug::LogError("Audio: play without a clip on a source");
        return false;
    }
    *t = {clip, 0.0, SanitizeVolume(params.volume, "source"), params.loop, true};
    // A clip that was still playing is overwritten without a SourceStop event; the new SourcePlay
    // is the sole sign that it was cut off.
    Record(AudioEventKind::SourcePlay, clip, t->volume, source);
    return true;
}

void NullAudioDevice::Stop(SourceHandle source) {
    Track* t = sources_.Get(source);
    // An idle source returns here, so stopping twice records one event.
    if (!t || !t->playing) return;
    Record(AudioEventKind::SourceStop, t->clip, t->volume, source);
    t->playing = false;
    t->position = 0.0;
}

bool NullAudioDevice::IsPlaying(SourceHandle source) const {
    const Track* t = sources_.Get(source);
    return t && t->playing;
}

double NullAudioDevice::Position(SourceHandle source) const {
    const Track* t = sources_.Get(source);
    return t && t->playing ? t->position : 0.0;
}

void NullAudioDevice::SetVolume(SourceHandle source, float volume) {
    if (Track* t = sources_.Get(source)) t->volume = SanitizeVolume(volume, "source");
}

AudioClipPtr NullAudioDevice::SourceClip(SourceHandle source) const {
    const Track* t = sources_.Get(source);
    // The track keeps its clip after it stops, so the playing flag decides the answer.
    return t && t->playing ? t->clip : nullptr;
}

float NullAudioDevice::SourceVolume(SourceHandle source) const {
    const Track* t = sources_.Get(source);
    // Unlike the clip and position queries, this also answers for an idle source.
    return t ? t->volume : 0.f;
}

bool NullAudioDevice::SourceLoops(SourceHandle source) const {
    const Track* t = sources_.Get(source);
    return t && t->loop;
}

// --- One-shots ---

VoiceHandle NullAudioDevice::PlayOneShot(const AudioClipPtr& clip, float volume,
                                         SourceHandle from) {
    if (!clip) {
        Debug::LogError("Audio: one-shot without a clip");
        return {};
    }
    Voice v{{clip, 0.0, SanitizeVolume(volume, "one-shot"), false, true}, from};
    VoiceHandle h = voices_.Create(std::move(v));
    // Reads the volume back from the pool because v has been moved from, and so logs the sanitized
    // value.
    Record(AudioEventKind::OneShot, clip, voices_.Get(h)->track.volume, from, h);
    return h;
}

// Ended and stopped voices are destroyed at once, so being in the pool means playing.
bool NullAudioDevice::IsPlaying(VoiceHandle voice) const { return voices_.Get(voice); }

void NullAudioDevice::Stop(VoiceHandle voice) {
    const Voice* v = voices_.Get(voice);
    if (!v) return;
    // Recorded before Destroy, since v points into the pool. The event kind is the same as for a
    // voice that ran out, so the log does not tell the two apart.
    Record(AudioEventKind::OneShotEnd, v->track.clip, v->track.volume, v->from, voice);
    voices_.Destroy(voice);
}

AudioClipPtr NullAudioDevice::VoiceClip(VoiceHandle voice) const {
    const Voice* v = voices_.Get(voice);
    return v ? v->track.clip : nullptr;
}

float NullAudioDevice::VoiceVolume(VoiceHandle voice) const {
    const Voice* v = voices_.Get(voice);
    return v ? v->track.volume : 0.f;
}

// --- Music ---

void NullAudioDevice::PlayMusic(const AudioClipPtr& clip, float volume) {
    if (!clip) {
        Debug::LogError("Audio: music without a clip");
        return;
    }
    // Always loops, and restarts from 0 even for the clip already playing. Music replaced this way
    // leaves no MusicStop event.
    music_ = {clip, 0.0, SanitizeVolume(volume, "music"), true, true};
    Record(AudioEventKind::MusicStart, clip, music_.volume);
}

void NullAudioDevice::StopMusic() {
    if (!music_.playing) return;
    Record(AudioEventKind::MusicStop, music_.clip, music_.volume);
    music_.playing = false;
    music_.position = 0.0;
}

// --- Volumes and time ---

void NullAudioDevice::SetEffectsVolume(float volume) {
    // Event volumes are those of the track or voice alone, without this master applied.
    effectsVolume_ = SanitizeVolume(volume, "effects master");
}

void NullAudioDevice::SetMusicVolume(float volume) {
    musicVolume_ = SanitizeVolume(volume, "music master");
}

void NullAudioDevice::Advance(double seconds) {
    // Written as a negated comparison so that NaN is rejected along with negative steps. Infinity
    // passes that test and needs its own, as it would leave now_ infinite for good.
    if (!(seconds >= 0.0) || std::isinf(seconds)) {
        Debug::LogErrorf("Audio: ignoring a time step of {} s", seconds);
        return;
    }
    // The clock moves first, so end events carry the time at the end of the step: a 0.1 s clip
    // started at 0 and advanced by 0.25 s is logged as ending at 0.25.
    now_ += seconds;
    sources_.ForEach([&](SourceHandle h, Track& t) {
        if (Step(t, seconds)) Record(AudioEventKind::SourceEnd, t.clip, t.volume, h);
    });
    voices_.ForEach([&](VoiceHandle h, Voice& v) {
        if (Step(v.track, seconds)) {
            // Must precede Destroy, which ends the life of v. The loop relies on ForEach allowing
            // the current entry to be destroyed.
            Record(AudioEventKind::OneShotEnd, v.track.clip, v.track.volume, v.from, h);
            voices_.Destroy(h);
        }
    });
    // The result is ignored: music loops, so Step can end it only when its clip has zero length,
    // and that end is not recorded.
    Step(music_, seconds);
}

}  // namespace wm
