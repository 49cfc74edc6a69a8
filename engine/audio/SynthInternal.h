// Renderers behind the Synth cache, one per clip. Internal to engine/audio.
#pragma once

#include <cstddef>

#include "engine/audio/AudioClip.h"

namespace wm::synth {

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
