// The game in a browser page: the window build's frame, run on the browser's frame callback.
// The page (web/index.html, web/page.js) mounts the persistent data directory before main()
// runs, passes `--seed N` and `--set key=value` from its address, and reaches the driver
// through wm_drive().
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/audio/Synth.h"
#include "engine/audio_sdl/SdlAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/Window.h"
#include "game/shop/SkinPreview.h"

namespace wm {
namespace {

// The data directory lives on the browser's IndexedDB file system (mounted by the page).
constexpr const char* kDataDir = "/data";
constexpr const char* kAssetsDir = "/assets";

struct WebGame {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<GameApp> app;
    std::unique_ptr<Driver> driver;
    RenderFrame frame;
    double lastMs = 0;
    bool firstFrameShown = false;
    bool visible = true;

    void Draw() {
        Engine& engine = app->engine();
        Viewport vp = window->GetViewport();
        Canvas::FitToViewport(vp);
        CollectRenderFrame(engine, frame);
        CollectSkinPreviews(frame);
        frame.ui.Clear();
        BuildUiDrawList(frame.ui);
        frame.time = engine.unscaledTime();
        renderer->Render(frame, vp);
    }

    void Pump() {
        InputEvent ev;
        while (window->PollEvent(ev)) {
            switch (ev.type) {
                case InputEventType::PointerDown:
                    app->events().QueuePointer(PointerKind::Down, ev.position.x, ev.position.y,
                                               ev.pointerId);
                    break;
                case InputEventType::PointerMove:
                    app->events().QueuePointer(PointerKind::Move, ev.position.x, ev.position.y,
                                               ev.pointerId);
                    break;
                case InputEventType::PointerUp:
                    app->events().QueuePointer(PointerKind::Up, ev.position.x, ev.position.y,
                                               ev.pointerId);
                    break;
                case InputEventType::KeyDown:
                    if (ev.repeat) break;
                    if (ev.key == Key::Space) app->engine().PressKey(KeyCode::Space);
                    if (ev.key == Key::Escape) app->engine().PressKey(KeyCode::Escape);
                    break;
                // Focus comes from the page's visibility (below): a click into the browser's
                // own bar blurs the canvas without the game leaving the screen.
                default:
                    break;
            }
        }
    }

    void Frame() {
        const double now = emscripten_get_now();
        // Clamped: a tab that was away for minutes must not arrive as one huge frame.
        float dt = lastMs > 0 ? static_cast<float>((now - lastMs) / 1000.0) : 1.f / 60.f;
        dt = std::clamp(dt, 0.f, 0.25f);
        lastMs = now;
        Pump();
        // Laid out for the page as it is now (its shape, its safe-area insets).
        Canvas::FitToViewport(window->GetViewport());
        app->Frame(dt);
        Draw();
        if (!firstFrameShown) {
            firstFrameShown = true;
            EM_ASM({
                if (Module.onFirstFrame) Module.onFirstFrame();
            });
        }
    }
};

WebGame* game = nullptr;

void FrameCallback() { game->Frame(); }

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    const bool visible = !e->hidden;
    if (game && visible != game->visible) {
        game->visible = visible;
        // Straight away: the frame callback stops while the page is hidden, and the game must
        // hear of it now (it saves and schedules the reminder on losing focus).
        game->app->engine().SetApplicationFocus(visible);
        game->lastMs = 0;
    }
    return EM_FALSE;
}

}  // namespace
}  // namespace wm

using namespace wm;

// The driver call of the page: runs the commands (one per line, as in a headless script) and
// returns the state lines they printed, then a last line `{"error": ...}` when a command failed
// (the rest are skipped). The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wm_drive(const char* commands) {
    static std::string out;
    out.clear();
    if (!game) return "{\"error\": \"the game has not started\"}\n";
    std::istringstream in(commands ? commands : "");
    std::ostringstream lines, err;
    int rc = game->driver->Run(in, lines, err);
    out = lines.str();
    if (rc != 0) out += nlohmann::json({{"error", err.str()}}).dump() + "\n";
    return out.c_str();
}

namespace wm {
namespace {

GameOptions g_options;
// Samples per pixel of the 3D scene; -1: the renderer's choice (4 on a phone's GPU, none on a
// software one, which draws a scaled-down scene instead).
int g_msaa = -1;
std::atomic<bool> g_warm{false};

// Boots the game once the sounds are made (see main).
void StartGame() {
    std::string error;
    WindowDesc desc;
    desc.width = kCanvasWidth;
    desc.height = kCanvasMinHeight;
    desc.msaaSamples = 0;  // the renderer multisamples or scales its own picture of the scene
    auto window = Window::Create(desc, &error);
    if (!window) {
        Debug::LogError(error);
        return;
    }
    RendererSettings rs;
    rs.msaaSamples = g_msaa;
    auto renderer = Renderer::Create(rs, &error);
    if (!renderer) {
        Debug::LogError(error);
        return;
    }
    if (renderer->softwareRasterizer())
        Debug::Log(
            "page: a software rasterizer draws WebGL; the scene is scaled, not multisampled");
    GameOptions options = g_options;
    auto configure = options.configureServices;
    options.configureServices = [configure](Services& s) {
        s.audio = std::shared_ptr<IAudioDevice>(SdlAudioDevice::Open());
        if (configure) configure(s);
    };

    // Kept for the page's lifetime: the browser keeps calling frames after main returns.
    game = new WebGame();
    game->window = std::move(window);
    game->renderer = std::move(renderer);
    game->app = std::make_unique<GameApp>(options);
    game->app->Start();
    game->driver = std::make_unique<Driver>(*game->app);
    // The driver's frames are drawn as they pass, as in the window build's scripted runs.
    game->driver->afterFrame = [] {
        game->Pump();
        game->Draw();
    };
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    emscripten_set_main_loop(FrameCallback, 0, 0);
}

void WaitForSounds() {
    if (!g_warm.load()) return;
    EM_ASM({ Module.soundsReadyMs = performance.now(); });
    emscripten_cancel_main_loop();
    StartGame();
}

}  // namespace
}  // namespace wm

int main(int argc, char** argv) {
    EM_ASM({ Module.mainMs = performance.now(); });
    SDL_SetMainReady();
    GameOptions& options = g_options;
    options.headless = false;
    options.dataDir = kDataDir;
    options.assetsDir = kAssetsDir;
    options.seed = static_cast<uint64_t>(emscripten_random() * 4294967296.0);
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--set") {
            options.settings.push_back(value);
        } else if (flag == "--msaa") {
            g_msaa = std::atoi(value.c_str());
        } else if (flag == "--seed") {
            char* end = nullptr;
            unsigned long long s = std::strtoull(value.c_str(), &end, 10);
            if (end && *end == 0) options.seed = s;
        } else {
            Debug::LogErrorf("page: unknown option {}", flag);
        }
    }

    // The sounds are made first, on a thread of their own, while the page keeps turning. The
    // synthesizer's threads start more threads, and a thread started off the main thread is
    // only handed a worker when the main thread is back in the browser's event loop: were the
    // first frame to wait for a sound (as the desktop build may), the page would hang.
    std::thread([] {
        Synth::WarmUp();
        g_warm = true;
    }).detach();
    emscripten_set_main_loop(WaitForSounds, 0, 0);
    return 0;
}
