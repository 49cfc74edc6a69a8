// ads.json as a designer (or an attacker) might write it.
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/sdk/ads/AdSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wm::Debug::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)wm::sdk::ParseAdSettings(text, "fuzz/ads.json");
    wm::Debug::Clear();
    return 0;
}
