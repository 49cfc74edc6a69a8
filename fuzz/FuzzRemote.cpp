// Answers of a remote configuration source, their Retry-After values and the frequency text.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/sdk/remote_config/HttpRemoteConfig.h"
#include "game/services/FireBaseRemort.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wm::Debug::SetEcho(false);
    return 0;
}

// The same bytes are tried twice: whole, as an answer whose parsed values are each read as a
// number, and by their first line alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto values = wm::ParseRemoteAnswer(text, "fuzz", &error))
        for (auto& [key, value] : *values) (void)wm::FireBaseRemort::ParseInt32(value);
    // Without a newline find gives npos and substr keeps the whole text; "120\nabc" leaves "120".
    const std::string firstLine = text.substr(0, text.find('\n'));
    (void)wm::RetryAfterTime(firstLine, std::chrono::system_clock::now());
    (void)wm::FireBaseRemort::ParseInt32(firstLine);
    wm::Debug::Clear();
    return 0;
}
