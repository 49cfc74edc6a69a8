#include "app/windowed/Windowed.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "app/Driver.h"
#include "app/windowed/FrameStats.h"
#include "engine/audio_sdl/SdlAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/graphics/Texture.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/Window.h"
#include "game/shop/SkinPreview.h"

namespace wm {

namespace {
bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}
}  // namespace

int RunWindowed(GameOptions options, const WindowedOptions& w) {
    // SDL opens the X input method in the locale of the environment, and for a UTF-8 locale
    // Xlib then parses its whole compose table (about 10 ms of the launch). The game takes no
    // text input and reads no locale (the process runs in "C" whatever the environment says),
    // so the plain locale serves. Set before any thread starts: nothing reads it meanwhile.
    setenv("LC_ALL", "C", 1);
    // Mesa's software rasteriser starts a thread per core by default, and wakes them all for
    // each pass; the game's half-size scene keeps three busy, and more cost CPU (and the main
    // thread, which wakes them) without adding frames. A user's own setting wins; other
    // drivers never read it.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    setenv("LP_NUM_THREADS", std::to_string(std::min(cores, 3u)).c_str(), 0);
    // The game is built on a helper thread while the window and its GL context come up:
    // neither needs the other, and each takes tens of milliseconds. The sound card (SDL's
    // audio start and the mixer's libraries) opens once the first frame is shown: SDL's
    // set-up is not made to run on two threads at once, and the first frame need not wait.
    std::promise<void> soundMayOpen;
    std::shared_future<void> soundGate = soundMayOpen.get_future().share();
    options.headless = false;
    auto configure = options.configureServices;
    options.configureServices = [configure, soundGate](Services& s) {
        s.audio = std::shared_ptr<IAudioDevice>(SdlAudioDevice::OpenInBackground({}, soundGate));
        if (configure) configure(s);
    };
    auto build = [options] {
        auto app = std::make_unique<GameApp>(options);
        app->Start();
        return app;
    };
    // Meanwhile the glyphs of the home screen's bold labels go into the atlas (the first frame
    // would draw each, about half a millisecond apiece).
    auto preparing = std::async(std::launch::async, [] {
        auto fonts = std::make_shared<FontAtlas>();
        fonts->Prepare(FontFace::Bold,
                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!");
        return fonts;
    });
    // Without a display the window fails at once: no game is built for nothing.
    std::future<std::unique_ptr<GameApp>> building;
    if (DisplayNamed()) building = std::async(std::launch::async, build);

    std::string error;
    WindowDesc desc;
    desc.width = w.width;
    desc.height = w.height;
    desc.canvasHeight = w.canvasHeight;
    auto window = Window::Create(desc, &error);
    std::unique_ptr<Renderer> renderer;
    if (window) {
        RendererSettings rs;
        rs.renderScale = w.renderScale;
        rs.msaaSamples = w.msaaSamples;
        rs.edgeFilter = w.edgeFilter;
        rs.smoothEdges = w.smoothEdges;
        // A screenshot is read back from the frame just drawn: no frame may wait behind it.
        rs.presentLate = w.screenshot.empty();
        rs.fonts = preparing.get();
        renderer = Renderer::Create(rs, &error);
    }
    std::unique_ptr<GameApp> built = building.valid() ? building.get() : nullptr;
    // Opens the gate on every way out too, before the game (whose device waits for it) goes.
    struct Gate {
        std::promise<void>& p;
        bool open = false;
        void Open() {
            if (!open) p.set_value();
            open = true;
        }
        ~Gate() { Open(); }
    } gate{soundMayOpen};
    if (!window || !renderer) {
        std::cerr << error << "\n";
        return 1;
    }
    if (!built) built = build();
    // From here on the game belongs to this thread.
    MainThread::MarkMainThread();
    GameApp& app = *built;
    Engine& engine = app.engine();
    // The first frame is laid out for the window it is drawn in.
    Canvas::FitToViewport(window->GetViewport());

    RenderFrame frame;
    FrameStats stats;
    bool overlay = w.statsOverlay;
    auto draw = [&](const Viewport& vp) {
        CollectRenderFrame(engine, frame);
        CollectSkinPreviews(frame);
        frame.ui.Clear();
        BuildUiDrawList(frame.ui);
        if (overlay) stats.AppendOverlay(frame.ui);
        frame.time = engine.unscaledTime();
        renderer->Render(frame, vp);
    };
    int shown = 0;
    auto frameShown = [&] {
        if (stats.FrameDone() && w.stats) std::cerr << "stats: " << stats.line() << std::endl;
        ++shown;
        if (shown == 1) gate.Open();
        // The pictures that take long to paint are painted off the main thread meanwhile.
        if (shown == 2) Texture::DrawQueuedAhead();
    };
    auto fitCanvases = [&](const Viewport& vp) { Canvas::FitToViewport(vp); };
    auto screenshot = [&] { return renderer->SaveScreenshot(w.screenshot) ? 0 : 1; };
    bool running = true;
    auto pump = [&] {
        InputEvent ev;
        while (window->PollEvent(ev)) {
            switch (ev.type) {
                case InputEventType::Quit:
                    running = false;
                    break;
                case InputEventType::PointerDown:
                    app.events().QueuePointer(PointerKind::Down, ev.position.x, ev.position.y,
                                              ev.pointerId);
                    break;
                case InputEventType::PointerMove:
                    app.events().QueuePointer(PointerKind::Move, ev.position.x, ev.position.y,
                                              ev.pointerId);
                    break;
                case InputEventType::PointerUp:
                    app.events().QueuePointer(PointerKind::Up, ev.position.x, ev.position.y,
                                              ev.pointerId);
                    break;
                case InputEventType::Focus:
                    engine.SetApplicationFocus(ev.focused);
                    break;
                case InputEventType::KeyDown:
                    if (ev.repeat) break;
                    if (ev.key == Key::Space) engine.PressKey(KeyCode::Space);
                    if (ev.key == Key::Escape) engine.PressKey(KeyCode::Escape);
                    if (ev.key == Key::F1) overlay = !overlay;
                    break;
                default:
                    break;
            }
        }
    };

    if (!w.script.empty()) {
        // A scripted run: the driver's frames are drawn as they pass.
        Driver driver(app);
        driver.afterFrame = [&] {
            pump();
            Viewport vp = window->GetViewport();
            fitCanvases(vp);
            draw(vp);
            window->SwapBuffers();
            frameShown();
        };
        std::ifstream file;
        if (w.script != "-") file.open(w.script);
        std::istream& in = w.script == "-" ? std::cin : file;
        if (!in) {
            std::cerr << "wobblemoor: cannot read script " << w.script << "\n";
            return 2;
        }
        int rc = driver.Run(in, std::cout, std::cerr);
        if (rc != 0 || driver.quit()) return rc;
        if (!w.screenshot.empty()) {
            draw(window->GetViewport());
            return screenshot();
        }
    }

    bool fixedSteps = !w.screenshot.empty();
    int rendered = 0;
    auto last = std::chrono::steady_clock::now();
    while (running) {
        pump();
        if (!running) break;
        auto now = std::chrono::steady_clock::now();
        float dt = fixedSteps ? 1.f / 60.f : std::chrono::duration<float>(now - last).count();
        last = now;
        Viewport vp = window->GetViewport();
        fitCanvases(vp);
        app.Frame(dt);
        draw(vp);
        ++rendered;
        if (fixedSteps && rendered >= std::max(1, w.frames)) return screenshot();
        window->SwapBuffers();
        frameShown();
    }
    return 0;
}

}  // namespace wm
