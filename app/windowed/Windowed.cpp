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

// What the window's libraries read from the environment, set before any thread starts:
// nothing reads it meanwhile.
void SetLibraryEnvironment() {
    // SDL opens the X input method in the locale of the environment, and for a UTF-8 locale
    // Xlib then parses its whole compose table (about 10 ms of the launch). The game takes no
    // text input and reads no locale (the process runs in "C" whatever the environment says),
    // so the plain locale serves.
    setenv("LC_ALL", "C", 1);
    // Mesa's software rasteriser starts a thread per core by default, and wakes them all for
    // each pass; the game's half-size scene keeps three busy, and more cost CPU (and the main
    // thread, which wakes them) without adding frames. A user's own setting wins; other
    // drivers never read it.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    setenv("LP_NUM_THREADS", std::to_string(std::min(cores, 3u)).c_str(), 0);
}

std::unique_ptr<GameApp> BuildGame(const GameOptions& options) {
    auto app = std::make_unique<GameApp>(options);
    app->Start();
    return app;
}

// What comes up at launch: the window and its renderer, and the game, built on a helper
// thread meanwhile (neither needs the other, and each takes tens of milliseconds).
struct Launched {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<GameApp> app;  // null when there was no display to build it for
    std::string error;
};

Launched Launch(const GameOptions& options, const WindowedOptions& w) {
    Launched l;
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
    if (DisplayNamed()) building = std::async(std::launch::async, BuildGame, options);

    WindowDesc desc;
    desc.width = w.width;
    desc.height = w.height;
    desc.canvasHeight = w.canvasHeight;
    l.window = Window::Create(desc, &l.error);
    if (l.window) {
        RendererSettings rs;
        rs.renderScale = w.renderScale;
        rs.msaaSamples = w.msaaSamples;
        rs.edgeFilter = w.edgeFilter;
        rs.smoothEdges = w.smoothEdges;
        // A screenshot is read back from the frame just drawn: no frame may wait behind it.
        rs.presentLate = w.screenshot.empty();
        rs.fonts = preparing.get();
        l.renderer = Renderer::Create(rs, &l.error);
    }
    if (building.valid()) l.app = building.get();
    return l;
}

// Opens the sound card's gate once, at the first frame shown or on the way out.
struct Gate {
    std::promise<void>& p;
    bool open = false;
    void Open() {
        if (!open) p.set_value();
        open = true;
    }
    ~Gate() { Open(); }
};

// The game in its window on the main thread: input pumped into it, its frames drawn.
class WindowedGame {
  public:
    WindowedGame(Launched& l, const WindowedOptions& w, Gate& gate)
        : window_(*l.window),
          renderer_(*l.renderer),
          app_(*l.app),
          engine_(app_.engine()),
          w_(w),
          gate_(gate),
          overlay_(w.statsOverlay) {}

    // Plays the script in the window, each of the driver's frames drawn as it passes. Sets
    // `done` (with the exit code) when the run ends here.
    int RunScript(bool& done) {
        Driver driver(app_);
        driver.afterFrame = [&] {
            Pump();
            Viewport vp = window_.GetViewport();
            Canvas::FitToViewport(vp);
            Draw(vp);
            window_.SwapBuffers();
            FrameShown();
        };
        std::ifstream file;
        if (w_.script != "-") file.open(w_.script);
        std::istream& in = w_.script == "-" ? std::cin : file;
        done = true;
        if (!in) {
            std::cerr << "wobblemoor: cannot read script " << w_.script << "\n";
            return 2;
        }
        int rc = driver.Run(in, std::cout, std::cerr);
        if (rc != 0 || driver.quit()) return rc;
        if (!w_.screenshot.empty()) {
            Draw(window_.GetViewport());
            return Screenshot();
        }
        done = false;
        return 0;
    }

    // Frames until the window closes (or, for a screenshot, the frames asked for).
    int Loop() {
        bool fixedSteps = !w_.screenshot.empty();
        int rendered = 0;
        auto last = std::chrono::steady_clock::now();
        while (running_) {
            Pump();
            if (!running_) break;
            auto now = std::chrono::steady_clock::now();
            float dt = fixedSteps ? 1.f / 60.f : std::chrono::duration<float>(now - last).count();
            last = now;
            Viewport vp = window_.GetViewport();
            Canvas::FitToViewport(vp);
            app_.Frame(dt);
            Draw(vp);
            ++rendered;
            if (fixedSteps && rendered >= std::max(1, w_.frames)) return Screenshot();
            window_.SwapBuffers();
            FrameShown();
        }
        return 0;
    }

  private:
    void Draw(const Viewport& vp) {
        CollectRenderFrame(engine_, frame_);
        CollectSkinPreviews(frame_);
        frame_.ui.Clear();
        BuildUiDrawList(frame_.ui);
        if (overlay_) stats_.AppendOverlay(frame_.ui);
        frame_.time = engine_.clock().unscaledTime();
        renderer_.Render(frame_, vp);
    }

    void FrameShown() {
        if (stats_.FrameDone() && w_.stats) std::cerr << "stats: " << stats_.line() << std::endl;
        ++shown_;
        if (shown_ == 1) gate_.Open();
        // The pictures that take long to paint are painted off the main thread meanwhile.
        if (shown_ == 2) Texture::DrawQueuedAhead();
    }

    int Screenshot() { return renderer_.SaveScreenshot(w_.screenshot) ? 0 : 1; }

    void Pump() {
        window_.PollEvents([&](const InputEvent& ev) {
            switch (ev.type) {
                case InputEventType::Quit:
                    running_ = false;
                    break;
                case InputEventType::Pointer:
                    app_.events().QueuePointer(ev.pointer, ev.position.x, ev.position.y,
                                               ev.pointerId);
                    break;
                case InputEventType::Focus:
                    engine_.SetApplicationFocus(ev.focused);
                    break;
                case InputEventType::KeyDown:
                    if (ev.repeat) break;
                    if (ev.key == Key::Space) engine_.input().Press(KeyCode::Space);
                    if (ev.key == Key::Escape) engine_.input().Press(KeyCode::Escape);
                    if (ev.key == Key::F1) overlay_ = !overlay_;
                    break;
                default:
                    break;
            }
        });
    }

    Window& window_;
    Renderer& renderer_;
    GameApp& app_;
    Engine& engine_;
    const WindowedOptions& w_;
    Gate& gate_;
    RenderFrame frame_;
    FrameStats stats_;
    bool overlay_;
    bool running_ = true;
    int shown_ = 0;
};

}  // namespace

int RunWindowed(GameOptions options, const WindowedOptions& w) {
    SetLibraryEnvironment();
    // The sound card (SDL's audio start and the mixer's libraries) opens once the first frame
    // is shown: SDL's set-up is not made to run on two threads at once, and the first frame
    // need not wait.
    std::promise<void> soundMayOpen;
    std::shared_future<void> soundGate = soundMayOpen.get_future().share();
    options.headless = false;
    auto configure = options.configureServices;
    options.configureServices = [configure, soundGate](Services& s) {
        s.audio = std::shared_ptr<IAudioDevice>(SdlAudioDevice::OpenInBackground({}, soundGate));
        if (configure) configure(s);
    };
    Launched launched = Launch(options, w);
    // Opens the gate on every way out too, before the game (whose device waits for it) goes.
    Gate gate{soundMayOpen};
    if (!launched.window || !launched.renderer) {
        std::cerr << launched.error << "\n";
        return 1;
    }
    if (!launched.app) launched.app = BuildGame(options);
    // From here on the game belongs to this thread.
    MainThread::MarkMainThread();
    // The first frame is laid out for the window it is drawn in.
    Canvas::FitToViewport(launched.window->GetViewport());
    WindowedGame game(launched, w, gate);
    if (!w.script.empty()) {
        bool done = false;
        int rc = game.RunScript(done);
        if (done) return rc;
    }
    return game.Loop();
}

}  // namespace wm
