// Renderers behind the Synth cache, one per clip. Internal to engine/audio.
#pragma once

#include <atomic>
#include <cstddef>

#include "engine/audio/AudioClip.h"

namespace wm::synth {

// Lengths of the effects in seconds (mono, except the stereo gift sound).
inline constexpr float kClickSeconds = 0.025f, kWinSeconds = 1.6f, kLossSeconds = 1.35f,
                       kGiftSeconds = 1.5f, kBreakSeconds = 0.4f, kPopSeconds = 0.09f;

AudioClipPtr RenderClick();
AudioClipPtr RenderWin();
AudioClipPtr RenderLoss();
AudioClipPtr RenderGiftOpen();
AudioClipPtr RenderBreak();
AudioClipPtr RenderPop();
// The music as a streamed clip whose frames are not made yet.
AudioClipPtr MakeMusicClip();
// Makes the music into `out` (made by MakeMusicClip) with `threads` >= 1 side by side,
// publishing frames as they are written; stops early when `cancel` turns true. Always ends
// with out.Finish().
void RenderMusicInto(PcmStream& out, int threads, const std::atomic<bool>& cancel);
// The music made at once (MakeMusicClip + RenderMusicInto).
AudioClipPtr RenderMusicLoop(int threads);
// Frames of the music loop (what RenderMusicLoop makes), without making it.
size_t MusicLoopFrames();

}  // namespace wm::synth
