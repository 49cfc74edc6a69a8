// Clips as WAV files (16-bit PCM): for listening to synthesized sounds during development and
// for handing clips to libraries that take WAV data. The game itself never writes sound files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace wm {

// A complete WAV file image of the clip (RIFF header plus 16-bit samples).
std::vector<uint8_t> EncodeWav(const AudioClip& clip);
// Writes EncodeWav(clip) to `path`; false (and a log line) when the file cannot be written.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& path);

}  // namespace wm
