/*
 * Builds a complete WAV image in memory, converting the samples to 16-bit integers behind a
 * 44-byte header. Numbers are stored byte by byte, so the layout does not depend on the host's
 * byte order. The file writer only puts that image on disk.
 */
#include "engine/audio/Wav.h"

#include <fstream>

#include "engine/core/Log.h"

namespace wm {

namespace {
// Little-endian writers into a buffer sized up front.
void Put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v & 0xFF);
    at[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t((v >> (8 * i)) & 0xFF);
}
void PutTag(uint8_t* at, const char* tag) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(tag[i]);
}
}  // namespace

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
    const std::vector<int16_t> pcm = clip.ToInt16();
    const uint16_t channels = uint16_t(clip.channels == 2 ? 2 : 1);
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::vector<uint8_t> out(44 + size_t(dataBytes));
    uint8_t* p = out.data();
    PutTag(p + 0, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 400 data bytes make a 444-byte image and
    // give 436 here.
    Put32(p + 4, 36 + dataBytes);
    PutTag(p + 8, "WAVE");
    PutTag(p + 12, "fmt ");
    Put32(p + 16, 16);
    Put16(p + 20, 1);  // PCM
    Put16(p + 22, channels);
    Put32(p + 24, kAudioSampleRate);
    Put32(p + 28, kAudioSampleRate * channels * 2);
    Put16(p + 32, uint16_t(channels * 2));
    Put16(p + 34, 16);
    PutTag(p + 36, "data");
    Put32(p + 40, dataBytes);
    for (size_t i = 0; i < pcm.size(); ++i) Put16(p + 44 + 2 * i, uint16_t(pcm[i]));
    return out;
}

bool WriteWav(const AudioClip& clip, const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = EncodeWav(clip);
    std::ofstream f(path, std::ios::binary);
    if (f) f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // One test covers a failed open and a failed write, since either leaves the stream in a failed
    // state.
    if (!f) {
        Debug::LogErrorf("Audio: could not write '{}' to {}", clip.name, path.string());
        return false;
    }
    return true;
}

}  // namespace wm
