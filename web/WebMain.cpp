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
#include "engine/platform/Haptics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/FrameBudget.h"
#include "engine/window/Window.h"
#include "game/gameplay/PowerUiController.h"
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
    // The scene's resolution follows the frame time (unless the address fixed it).
    std::unique_ptr<FrameBudget> budget;
    float fixedScale = 0.f;
    // Figures for the page (?stats=1), twice a second.
    double statsFromMs = 0, workMs = 0;
    int statsFrames = 0;

    void Draw() {
        Engine& engine = app->engine();
        Viewport vp = window->GetViewport();
        Canvas::FitToViewport(vp);
        CollectRenderFrame(engine, frame);
        CollectSkinPreviews(frame);
        frame.ui.Clear();
        BuildUiDrawList(frame.ui);
        frame.time = engine.clock().unscaledTime();
        renderer->Render(frame, vp);
    }

    void Pump() {
        window->PollEvents([&](const InputEvent& ev) {
            switch (ev.type) {
                case InputEventType::Pointer:
                    app->events().QueuePointer(ev.pointer, ev.position.x, ev.position.y,
                                               ev.pointerId);
                    break;
                case InputEventType::KeyDown:
                    if (ev.repeat) break;
                    if (ev.key == Key::Space) app->engine().input().Press(KeyCode::Space);
                    if (ev.key == Key::Escape) app->engine().input().Press(KeyCode::Escape);
                    break;
                // Focus comes from the page's visibility (below): a click into the browser's
                // own bar blurs the canvas without the game leaving the screen.
                default:
                    break;
            }
        });
    }

    void Frame() {
        const double now = emscripten_get_now();
        // Clamped: a tab that was away for minutes must not arrive as one huge frame.
        float dt = lastMs > 0 ? static_cast<float>((now - lastMs) / 1000.0) : 1.f / 60.f;
        dt = std::clamp(dt, 0.f, 0.25f);
        if (lastMs > 0) Budget(static_cast<float>(now - lastMs));
        lastMs = now;
        Pump();
        // Laid out for the page as it is now (its shape, its safe-area insets).
        Canvas::FitToViewport(window->GetViewport());
        app->Frame(dt);
        Draw();
        Stats(now, emscripten_get_now() - now);
        if (!firstFrameShown) {
            firstFrameShown = true;
            EM_ASM({
                if (Module.onFirstFrame) Module.onFirstFrame();
            });
        }
    }

    // The density follows the page (zoom, another screen); the scale follows the frames.
    void Budget(float intervalMs) {
        float density = static_cast<float>(emscripten_get_device_pixel_ratio());
        if (fixedScale > 0.f) {
            renderer->SetRenderScale(std::clamp(fixedScale / density, 0.01f, 1.f));
            return;
        }
        if (!budget) return;
        if (density != budget->density()) budget->SetDensity(density);
        budget->Frame(intervalMs);
        renderer->SetRenderScale(budget->rendererScale());
    }

    void Stats(double now, double work) {
        if (statsFrames == 0) statsFromMs = now;
        ++statsFrames;
        workMs += work;
        double span = now - statsFromMs;
        if (span < 500 || statsFrames < 2) return;
        double fps = (statsFrames - 1) * 1000.0 / span;
        double ms = span / (statsFrames - 1);
        float density = static_cast<float>(emscripten_get_device_pixel_ratio());
        double scale = renderer->stats().renderScale * density;
        EM_ASM(
            {
                if (Module.onStats) Module.onStats($0, $1, $2, $3);
            },
            fps, ms, workMs / statsFrames, scale);
        statsFrames = 0;
        workMs = 0;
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

// Where a button is on the canvas element, in CSS pixels from its top-left corner, as {"x",
// "y", "w", "h"} (its centre is where a finger presses); empty when no active button has that
// name. "PowerRing" is the power control's ring (centred on the ball). For tests that touch
// the page as a player does, wherever the layout put things.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wm_button_rect(const char* name) {
    static std::string out;
    out.clear();
    if (!game || !name) return out.c_str();
    Canvas::ForceUpdateCanvases();
    RectTransform* rt = nullptr;
    if (std::string_view(name) == "PowerRing") {
        auto* power = game->app->engine().FindObjectOfType<PowerUiController>();
        rt = power ? power->background.Get() : nullptr;
    } else if (Button* b = game->app->events().FindButton(name)) {
        rt = AsRect(b->transform());
    }
    if (!rt) return out.c_str();
    // Interface space (y up) to the page: through the canvas's place in the drawable, then the
    // drawable's pixels to CSS pixels.
    Vec2 corners[4];
    rt->GetWorldCorners(corners);
    Vec2 lo = CanvasToTopLeft(corners[0]), hi = lo;
    for (Vec2 c : corners) {
        Vec2 p = CanvasToTopLeft(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    Viewport vp = game->window->GetViewport();
    double density = emscripten_get_device_pixel_ratio();
    double k = vp.canvasW / static_cast<double>(kCanvasWidth) / density;
    out = nlohmann::json({{"x", vp.canvasX / density + lo.x * k},
                          {"y", vp.canvasY / density + lo.y * k},
                          {"w", (hi.x - lo.x) * k},
                          {"h", (hi.y - lo.y) * k}})
              .dump();
    return out.c_str();
}

namespace wm {
namespace {

GameOptions g_options;
// Samples per pixel of the 3D scene; -1: the renderer's choice (4 on a phone's GPU, none on a
// software one, which draws a scaled-down scene instead).
int g_msaa = -1;
// The 3D scene's pixels per CSS pixel, fixed by the address (?scale=); 0: the frame budget's.
float g_scale = 0.f;
std::atomic<bool> g_warm{false};

// Boots the game once the sounds are made (see main).
void StartGame() {
    std::string error;
    WindowDesc desc;
    desc.width = kCanvasWidth;
    desc.height = kCanvasMinHeight;
    desc.msaaSamples = 0;  // the renderer multisamples or scales its own picture of the scene
    // The page shows a card instead of a stale loading screen.
    auto startError = [](const std::string& text) {
        Debug::LogError(text);
        EM_ASM(
            {
                if (Module.onStartError) Module.onStartError('webgl', UTF8ToString($0));
            },
            text.c_str());
    };
    auto window = Window::Create(desc, &error);
    if (!window) return startError(error);
    EM_ASM({ Module.windowMs = performance.now(); });
    RendererSettings rs;
    rs.msaaSamples = g_msaa;
    auto renderer = Renderer::Create(rs, &error);
    if (!renderer) return startError(error);
    EM_ASM({ Module.rendererMs = performance.now(); });
    if (renderer->softwareRasterizer())
        Debug::Log(
            "page: a software rasterizer draws WebGL; the scene is scaled, not multisampled");
    GameOptions options = g_options;
    auto configure = options.configureServices;
    options.configureServices = [configure](Services& s) {
        s.audio = std::shared_ptr<IAudioDevice>(SdlAudioDevice::Open());
        // The light-impact pulse is a short vibration where the browser has one (phones'
        // Chrome and Firefox; not Safari). The game asks only while vibration is switched on.
        if (auto* counting = dynamic_cast<CountingHaptics*>(s.haptics.get()))
            counting->rumble = [](HapticType) {
                EM_ASM({
                    if (navigator.vibrate) try {
                            navigator.vibrate(15);
                        } catch (e) {
                        }
                });
            };
        if (configure) configure(s);
    };

    // Kept for the page's lifetime: the browser keeps calling frames after main returns.
    game = new WebGame();
    game->window = std::move(window);
    game->renderer = std::move(renderer);
    game->fixedScale = g_scale;
    // A software rasteriser starts low (its first frames would be slow at full density); a
    // GPU starts sharp and comes down if it must.
    game->budget =
        std::make_unique<FrameBudget>(static_cast<float>(emscripten_get_device_pixel_ratio()),
                                      game->renderer->softwareRasterizer());
    game->renderer->SetRenderScale(game->fixedScale > 0.f
                                       ? game->fixedScale / game->budget->density()
                                       : game->budget->rendererScale());
    game->app = std::make_unique<GameApp>(options);
    game->app->Start();
    EM_ASM({ Module.sceneMs = performance.now(); });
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
        } else if (flag == "--scale") {
            char* end = nullptr;
            float v = std::strtof(value.c_str(), &end);
            if (end && *end == 0 && std::isfinite(v) && v > 0.f && v <= 3.f) g_scale = v;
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
