// Level files: parsed and checked, and built into a scene when they pass.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/levels/LevelLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wm::Debug::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the engine outlives the process-wide tables it would tidy at exit.
    static wm::Engine& engine = *new wm::Engine;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<wm::LevelError> errors;
    auto level = wm::ParseLevel(text, "fuzz.json", errors);
    for (const wm::LevelError& e : errors) (void)e.Text();
    if (level) {
        wm::GameObject* root = nullptr;
        {
            wm::ConstructionScope scope;
            root = wm::BuildLevel(*level, engine.activeScene(),
                                  &engine.templates().templateRoot(engine.activeScene()), errors);
        }
        if (root) wm::Destroy(root);
        engine.Frame(1.f / 60.f);  // the destruction happens at the end of a frame
    }
    wm::Debug::Clear();
    return 0;
}
