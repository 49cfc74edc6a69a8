// Renderers behind the Synth cache, one per clip. Internal to engine/audio.
#pragma once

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
// `threads` >= 1: the track is cut into that many time slices rendered side by side.
AudioClipPtr RenderMusicLoop(int threads);
// Frames of the music loop (what RenderMusicLoop makes), without making it.
size_t MusicLoopFrames();

}  // namespace wm::synth
