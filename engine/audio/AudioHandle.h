// Handles of sound sources and one-shot voices: generational handles of the engine's
// HandlePool, so an old handle reads as stale and never reaches whatever reuses its slot.
#pragma once

#include "engine/core/HandlePool.h"

namespace wm {

struct SourceTag;
struct VoiceTag;
// A channel the caller owns: replaying it replaces what it played.
using SourceHandle = Handle<SourceTag>;
// A fire-and-forget one-shot; stale once it has finished.
using VoiceHandle = Handle<VoiceTag>;

}  // namespace wm
