#include "engine/window/Window.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif
#ifdef __linux__
#include <dlfcn.h>
#include <unistd.h>

#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wm {

namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Mesa's GL driver is the biggest library a window loads (with LLVM, over 20 ms of loading
// and relocating). Loaded on a helper thread while SDL starts, the window's own load finds it
// in memory. Mesa's drivers are one file under many names, so its software rasteriser's name
// stands for all. Handles: Mesa's vendor library, the driver.
std::pair<void*, void*> PreloadMesaDriver() {
    // The loader counts references per library, so a later dlopen of the same file reuses this
    // copy. Null is no error here: the driver's folder may still come from the variable below.
    void* vendor = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    std::string dir;
    // As Mesa itself: the variable counts only outside set-user-id runs (secure_getenv).
    if (const char* env = secure_getenv("LIBGL_DRIVERS_PATH"); env && *env) {
        dir = env;
        // The variable is a colon-separated list and only its first entry is tried:
        // "/a/dri:/b/dri" gives "/a/dri".
        dir = dir.substr(0, dir.find(':'));
    } else if (char origin[4096] = {}; vendor && dlinfo(vendor, RTLD_DI_ORIGIN, origin) == 0) {
        // The driver is sought in a dri folder beside the vendor library, so a library in /usr/lib
        // gives /usr/lib/dri.
        dir = std::string(origin) + "/dri";
    }
    const std::string path = dir + "/swrast_dri.so";
    void* driver = nullptr;
    // With no folder found the path would be /swrast_dri.so in the root, hence the check for
    // empty. RTLD_NOW resolves the symbols here, on the helper thread, rather than at first use.
    if (!dir.empty() && access(path.c_str(), R_OK) == 0)
        driver = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);  // as Mesa opens it
    return {vendor, driver};
}
#endif

// SDL's keycodes for letters and digits are their ASCII codes, lower case for letters, so a plain
// cast yields the character: SDLK_a gives 'a' even with Shift held. The character is non-zero only
// together with Key::Character. Keys not handled here come back as Key::Unknown, which PollEvent
// drops.
Key MapKey(SDL_Keycode k, char& character) {
    character = 0;
    switch (k) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_F1:
            return Key::F1;
        case SDLK_F12:
            return Key::F12;
        default:
            break;
    }
    if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) {
        character = static_cast<char>(k);
        return Key::Character;
    }
    return Key::Unknown;
}

// A small orange ball for the window icon (drawn here: the window links nothing but SDL).
SDL_Surface* MakeIcon(std::vector<uint8_t>& px) {
    // The surface made at the end points into px instead of copying it, so px must stay alive and
    // unresized while the surface is in use. Create passes a member of Impl for that reason.
    constexpr int n = 64;
    px.assign(n * n * 4, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = x + 0.5f - 32.f, dy = y + 0.5f - 33.f;
            // Coverage falls from 1 to 0 over one pixel around radius 29, which smooths the rim: a
            // pixel centre 29 away gets 0.5, one 29.5 or further away gets 0.
            float cover = std::clamp(29.5f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            // The highlight is an ellipse around (24, 22), 9 wide and 6 high from its centre. hx
            // and hy are scaled so that its edge lies where their squares sum to 1.
            float hx = (x + 0.5f - 24.f) / 9.f, hy = (y + 0.5f - 22.f) / 6.f;
            // The factor 3 keeps the middle at full strength and fades only the outer part; 0.55
            // then limits the blend, so the highlight never reaches pure white.
            float shine = std::clamp((1.f - (hx * hx + hy * hy)) * 3.f, 0.f, 1.f) * 0.55f;
            float t = y / float(n);
            float r = 255, g = 179 - 68 * t, b = 107 - 73 * t;  // #FFB36B -> #E96F22
            uint8_t* p = &px[(y * n + x) * 4];
            // Each channel moves towards 255 by the shine. At pixel (24, 22) green starts at about
            // 155.6 and ends at 210. Alpha comes from the coverage alone and the colour is not
            // multiplied by it.
            p[0] = static_cast<uint8_t>(r + (255 - r) * shine);
            p[1] = static_cast<uint8_t>(g + (255 - g) * shine);
            p[2] = static_cast<uint8_t>(b + (255 - b) * shine);
            p[3] = static_cast<uint8_t>(cover * 255);
        }
    return SDL_CreateRGBSurfaceWithFormatFrom(px.data(), n, n, 32, n * 4, SDL_PIXELFORMAT_RGBA32);
}

// Only real displays: left to itself SDL would fall back to an invisible off-screen window,
// and probing Wayland without a session prints noise. An explicit SDL_VIDEODRIVER (say
// "offscreen" for a GPU box without X) is still honoured. False when there is no display.
bool ChooseVideoDriver() {
#ifndef __EMSCRIPTEN__  // the browser's canvas is always there
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("SDL_VIDEODRIVER")) {
        if (set("WAYLAND_DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
        else if (set("DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        else
            return false;
    }
#endif
    return true;
}

// The window's size in screen points: the one asked for, or the largest of the canvas's shape
// that fits the display.
void WindowSize(const WindowDesc& desc, int& width, int& height) {
    width = desc.width;
    height = desc.height;
    if (width > 0 && height > 0) return;
    const float tall = CanvasHeightFor(kCanvasWidth, desc.canvasHeight);
    const int most = static_cast<int>(std::lround(tall));
    SDL_Rect usable{0, 0, 720, most};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 720, most};
    height = std::min(most, static_cast<int>(usable.h * 0.94));
    height = std::max(height, 320);
    width = static_cast<int>(std::lround(height * kCanvasWidth / tall));
}

// The GL context asked for, with `samples` samples per pixel (0: none).
void SetGlAttributes(int samples) {
    SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__  // OpenGL ES 3.0 is WebGL 2
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

#ifdef __EMSCRIPTEN__
// The page's safe-area insets in CSS pixels (negative until the page reports them).
double g_safeTopCss = -1, g_safeBottomCss = -1;
#endif

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Where the events of the PollEvents call in progress go (no queue of our own: SDL keeps
    // the one queue, and the game's event system the next).
    const std::function<void(const InputEvent&)>* sink = nullptr;
    void Emit(const InputEvent& e) const {
        if (sink) (*sink)(e);
    }
    bool mouseDown = false;
    Vec2 mouseLast;
    std::map<SDL_FingerID, std::pair<int, Vec2>> fingers;  // SDL finger -> our id, last position
    bool lastFocus = true;
    std::vector<uint8_t> iconPixels;

    ~Impl() {
        // The order matters: the context goes before its window, and both before the video
        // subsystem they depend on.
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // SDL's event as ours, handed to the sink (none for what the game does not read).
    void Translate(const SDL_Event& ev, Window& w);
    void Mouse(const SDL_Event& ev, const Window& w);
    void Finger(const SDL_Event& ev, const Window& w);
    void WindowEvent(const SDL_Event& ev, Window& w);
    void Pointer(PointerKind k, int id, Vec2 canvas) {
        InputEvent e;
        e.type = InputEventType::Pointer, e.pointer = k, e.pointerId = id, e.position = canvas;
        Emit(e);
    }
    void SetFocus(bool f, Window& w);
};

std::unique_ptr<Window> Window::Create(const WindowDesc& desc, std::string* error) {
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return std::unique_ptr<Window>();
    };
    // Synthetic touches from the mouse would double every press; we read both ourselves.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!ChooseVideoDriver()) return fail(kNoDisplayMessage);
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    auto preloading = std::async(std::launch::async, PreloadMesaDriver);
    // Mesa holds its own references once it uses the driver; ours go when the window is up.
    struct Unload {
        std::future<std::pair<void*, void*>>& f;
        ~Unload() {
            auto [vendor, driver] = f.get();
            if (driver) dlclose(driver);
            if (vendor) dlclose(vendor);
        }
    } unload{preloading};
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(kNoDisplayMessage);

    std::unique_ptr<Window> w(new Window());
    w->impl_ = std::make_unique<Impl>();
    Impl& im = *w->impl_;

    int width = 0, height = 0;
    WindowSize(desc, width, height);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    std::string lastError;
    for (int samples : {std::clamp(desc.msaaSamples, 0, 16), 0}) {
        SetGlAttributes(samples);
        im.window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (im.window) im.context = SDL_GL_CreateContext(im.window);
        if (im.window && im.context) {
            w->samples_ = samples;
            break;
        }
        lastError = SDL_GetError();
        if (im.window) SDL_DestroyWindow(im.window);
        im.window = nullptr;
        if (samples == 0) break;
    }
    if (!im.window || !im.context) {
        if (lastError.find("display") != std::string::npos) return fail(kNoDisplayMessage);
        return fail("wobblemoor: cannot create an OpenGL 3.3 window (" + lastError +
                    "); try --headless");
    }
    SDL_GL_MakeCurrent(im.window, im.context);
    w->SetVsync(desc.vsync);
    SDL_SetWindowMinimumSize(im.window, 180, 320);
    if (SDL_Surface* icon = MakeIcon(im.iconPixels)) {
        SDL_SetWindowIcon(im.window, icon);
        SDL_FreeSurface(icon);
    }
    return w;
}

// Defined here because destroying impl_ needs the complete Impl, which the header only declares.
Window::~Window() = default;

bool Window::SetVsync(bool on) {
#ifdef __EMSCRIPTEN__
    return on;  // the browser's frame callback is the vsync
#endif
    // SDL returns 0 on success, and -1 as an interval asks for adaptive vsync, which not every
    // driver supports.
    if (!on) return SDL_GL_SetSwapInterval(0) == 0;
    // Adaptive vsync first (no stutter when a frame is late), then plain.
    return SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(impl_->window); }

Viewport Window::GetViewport() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    Viewport v = FitCanvas(w, h);
#ifdef __EMSCRIPTEN__
    // CSS pixels of the page to drawable pixels: the backing store over the element's size.
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) == EMSCRIPTEN_RESULT_SUCCESS &&
        cssH > 0) {
        const double perCss = v.height / cssH;
        if (g_safeTopCss >= 0) v.safeTop = static_cast<float>(g_safeTopCss * perCss);
        if (g_safeBottomCss >= 0) v.safeBottom = static_cast<float>(g_safeBottomCss * perCss);
    }
#endif
    return v;
}

Vec2 Window::WindowToCanvas(Vec2 p) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    Viewport v = GetViewport();
    float sx = v.width / static_cast<float>(std::max(ww, 1));
    float sy = v.height / static_cast<float>(std::max(wh, 1));
    return {(p.x * sx - v.canvasX) * kCanvasWidth / static_cast<float>(std::max(v.canvasW, 1)),
            (p.y * sy - v.canvasY) * v.uiHeight / static_cast<float>(std::max(v.canvasH, 1))};
}

void Window::Impl::SetFocus(bool f, Window& w) {
    if (f == lastFocus) return;
    lastFocus = f;
    w.focused_ = f;
    if (!f) {
        // A finger cannot stay down while the game is away: release everything.
        if (mouseDown) Pointer(PointerKind::Up, 0, mouseLast);
        mouseDown = false;
        for (auto& [fid, info] : fingers) Pointer(PointerKind::Up, info.first, info.second);
        fingers.clear();
    }
    InputEvent e;
    e.type = InputEventType::Focus, e.focused = f;
    Emit(e);
}

void Window::Impl::Mouse(const SDL_Event& ev, const Window& w) {
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            if (mouseDown) break;
            mouseDown = true;
            mouseLast = w.WindowToCanvas({float(ev.button.x), float(ev.button.y)});
            Pointer(PointerKind::Down, 0, mouseLast);
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown) break;
            mouseLast = w.WindowToCanvas({float(ev.motion.x), float(ev.motion.y)});
            Pointer(PointerKind::Move, 0, mouseLast);
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            if (!mouseDown) break;
            mouseDown = false;
            mouseLast = w.WindowToCanvas({float(ev.button.x), float(ev.button.y)});
            Pointer(PointerKind::Up, 0, mouseLast);
            break;
        default:
            break;
    }
}

void Window::Impl::Finger(const SDL_Event& ev, const Window& w) {
    auto fingerPos = [&](float nx, float ny) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        return w.WindowToCanvas({nx * ww, ny * wh});
    };
    switch (ev.type) {
        case SDL_FINGERDOWN: {
            if (fingers.count(ev.tfinger.fingerId)) break;
            auto used = [&](int k) {
                for (auto& [fid, info] : fingers)
                    if (info.first == k) return true;
                return false;
            };
            int id = 1;
            while (used(id)) ++id;
            Vec2 p = fingerPos(ev.tfinger.x, ev.tfinger.y);
            fingers[ev.tfinger.fingerId] = {id, p};
            Pointer(PointerKind::Down, id, p);
            break;
        }
        case SDL_FINGERMOTION: {
            auto it = fingers.find(ev.tfinger.fingerId);
            if (it == fingers.end()) break;
            it->second.second = fingerPos(ev.tfinger.x, ev.tfinger.y);
            Pointer(PointerKind::Move, it->second.first, it->second.second);
            break;
        }
        case SDL_FINGERUP: {
            auto it = fingers.find(ev.tfinger.fingerId);
            if (it == fingers.end()) break;
            Vec2 p = fingerPos(ev.tfinger.x, ev.tfinger.y);
            Pointer(PointerKind::Up, it->second.first, p);
            fingers.erase(it);
            break;
        }
        default:
            break;
    }
}

void Window::Impl::WindowEvent(const SDL_Event& ev, Window& w) {
    switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            SetFocus(true, w);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            SetFocus(false, w);
            break;
        default:
            break;
    }
}

void Window::Impl::Translate(const SDL_Event& ev, Window& w) {
    switch (ev.type) {
        case SDL_QUIT: {
            InputEvent e;
            e.type = InputEventType::Quit;
            Emit(e);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP:
            Mouse(ev, w);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            Finger(ev, w);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputEvent e;
            e.type = ev.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
            e.key = MapKey(ev.key.keysym.sym, e.character);
            e.repeat = ev.key.repeat != 0;
            if (e.key != Key::Unknown) Emit(e);
            break;
        }
        case SDL_WINDOWEVENT:
            WindowEvent(ev, w);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            SetFocus(false, w);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetFocus(true, w);
            break;
        default:
            break;
    }
}

void Window::PollEvents(const std::function<void(const InputEvent&)>& on) {
    Impl& im = *impl_;
    im.sink = &on;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) im.Translate(ev, *this);
    im.sink = nullptr;
}

}  // namespace wm

#ifdef __EMSCRIPTEN__
// The page's safe-area insets: env(safe-area-inset-top) and env(safe-area-inset-bottom) in
// CSS pixels. The page calls this at start (before the game runs too: the values are kept)
// and whenever they may change; the next frame lays the interface out inside them.
extern "C" EMSCRIPTEN_KEEPALIVE void wm_set_safe_area(double topCss, double bottomCss) {
    auto ok = [](double v) { return std::isfinite(v) && v >= 0 && v < 100000; };
    if (!ok(topCss) || !ok(bottomCss)) {
        emscripten_log(EM_LOG_ERROR, "page: safe-area insets %f, %f refused (CSS pixels)", topCss,
                       bottomCss);
        return;
    }
    wm::g_safeTopCss = topCss;
    wm::g_safeBottomCss = bottomCss;
}
#endif
