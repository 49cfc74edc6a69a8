#include "app/GameApp.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cmath>
#include <cstdlib>
#include <optional>

#include "app/Setup.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/graphics/CanvasSize.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PrefStore.h"
#include "engine/platform/SqliteFile.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "game/core/Helper.h"
#include "game/levels/Assets.h"
#include "game/scene/MainScene.h"

namespace wm {

namespace {
// A plain decimal number in [lo, hi].
std::optional<float> ParseUnits(const std::string& text, float lo, float hi) {
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (text.empty() || !end || *end != 0 || !std::isfinite(v) || v < lo || v > hi)
        return std::nullopt;
    return v;
}

bool ParseMilliseconds(const std::string& text, int* out) {
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 60000) return false;
    *out = v;
    return true;
}
}  // namespace

// The engine systems the game runs with; each joins the loop in this order.
struct GameApp::Systems {
    explicit Systems(Engine& e) : events(e) {}
    EventSystem events;  // joins the engine itself
    PhysicsSystem physics;
    TweenSystem tweens;
    AudioSystem audio;
};

GameApp::GameApp(GameOptions options) : options_(std::move(options)) {
    // Headless, nothing hears the sounds: the music stays silent and the rest is made when
    // first played. In the window every clip is made off the main thread at boot.
    Synth::SetAudible(!options_.headless);
    if (!options_.headless) warmUp_ = std::async(std::launch::async, Synth::WarmUp);
    Helper::ResetProcessState();
    ApplyUiSettings(options_);
    engine_.rng().Seed(options_.seed);
    if (!options_.assetsDir.empty()) SetAssetsDir(options_.assetsDir);
    Services& s = engine_.services();
    sqlite::SetBusyTimeoutMs(1);
    for (auto& [key, value] : SettingsWithPrefix(options_, "store.")) {
        int ms = 0;
        if (key == "busyTimeoutMs" && ParseMilliseconds(value, &ms))
            sqlite::SetBusyTimeoutMs(ms);
        else
            Debug::LogErrorf("--set store.{}={}: unknown setting or not 0..60000; ignored", key,
                             value);
    }
    s.prefs = std::make_shared<SqlitePrefStore>(options_.dataDir);
    s.haptics = std::make_shared<CountingHaptics>();
    s.audio = std::make_shared<NullAudioDevice>();  // the window build swaps in the sound card
    InstallOutsideServices(s, options_);
    InstallAdServices(s, options_);
    systems_ = std::make_unique<Systems>(engine_);
    engine_.AddSystem(&systems_->physics);
    engine_.AddSystem(&systems_->tweens);
    engine_.AddSystem(&systems_->audio);
    if (options_.configureServices) options_.configureServices(s);
    RegisterGameContent(engine_);
}

GameApp::~GameApp() {
    // Closing the window is how a desktop player leaves: it counts as losing focus.
    if (!options_.headless) Quit();
}

void GameApp::Quit() {
    if (quit_ || !started_) return;
    quit_ = true;
    if (engine_.input().focus) engine_.SetApplicationFocus(false);
}

EventSystem& GameApp::events() { return systems_->events; }

std::vector<std::pair<std::string, std::string>> SettingsWithPrefix(const GameOptions& o,
                                                                    const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& kv : o.settings) {
        size_t eq = kv.find('=');
        if (eq == std::string::npos) {
            Debug::LogErrorf("--set {}: expected key=value", kv);
            continue;
        }
        std::string key = kv.substr(0, eq);
        if (key.rfind(prefix, 0) == 0)
            out.emplace_back(key.substr(prefix.size()), kv.substr(eq + 1));
    }
    return out;
}

std::optional<float> UiHeightSetting(const GameOptions& o) {
    std::optional<float> height;
    for (auto& [key, value] : SettingsWithPrefix(o, "ui."))
        if (key == "height") height = ParseUnits(value, kCanvasMinHeight, kCanvasMaxHeight);
    return height;
}

void ApplyUiSettings(const GameOptions& o) {
    float height = kCanvasMinHeight, top = 0, bottom = 0;
    for (auto& [key, value] : SettingsWithPrefix(o, "ui.")) {
        std::optional<float> v = key == "height"
                                     ? ParseUnits(value, kCanvasMinHeight, kCanvasMaxHeight)
                                     : ParseUnits(value, 0, 400);
        if (v && key == "height")
            height = *v;
        else if (v && key == "safe_top")
            top = *v;
        else if (v && key == "safe_bottom")
            bottom = *v;
        else
            Debug::LogErrorf(
                "--set ui.{}={}: unknown setting or out of range (height 1280..1680, safe_top "
                "and safe_bottom 0..400 canvas units); ignored",
                key, value);
    }
    SetCanvasHeight(height);
    SetCanvasSafeArea(0, 0);  // until a platform reports its own
    SetCanvasSafeAreaFloor(top, bottom);
}

void GameApp::Start() {
    engine_.LoadScene(kMainSceneName);
    started_ = true;
}

void GameApp::Frame(float dt) {
    engine_.Frame(dt);
#ifdef __GLIBC__
    // A scene load frees the last level's objects and meshes all at once: hand the free pages
    // back, or a long session keeps them, fragmented, across its threads' heaps.
    if (engine_.sceneLoadCount() != trimmedAtLoad_) {
        trimmedAtLoad_ = engine_.sceneLoadCount();
        malloc_trim(0);
    }
#endif
}

}  // namespace wm
