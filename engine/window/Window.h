// The game window (SDL2): a portrait, resizable, HiDPI-aware window with an OpenGL 3.3 core
// context, and input turned into our own events in canvas coordinates (720 x the canvas's
// height, top-left origin). The mouse acts as one finger; touch screens work too. Main thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/InputState.h"
#include "engine/core/Math.h"
#include "engine/graphics/RenderTypes.h"

namespace wm {

// The one line printed when there is nothing to open a window on.
inline constexpr const char* kNoDisplayMessage =
    "wobblemoor: no display available (set DISPLAY, run under xvfb-run, or use --headless)";

struct WindowDesc {
    std::string title = "Wobblemoor";
    // Window size in screen points; 0 picks the largest window of the shape 720 x
    // `canvasHeight` that fits the display (at most that size).
    int width = 0, height = 0;
    float canvasHeight = kCanvasMinHeight;
    bool vsync = true;
    // Multisampling of the window itself. The renderer smooths the 3D scene on its own
    // (multisampled off screen on a GPU, an edge filter on a software rasteriser), and the
    // interface is anti-aliased by its shaders, so the window needs none.
    int msaaSamples = 0;
    bool resizable = true;
    bool hidden = false;  // for tools that render off screen
};

enum class Key : uint8_t {
    Unknown,
    Space,
    Escape,  // also the phone's back button
    Enter,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Character,  // a letter or digit; see InputEvent::character
    F1,
    F12,
};

enum class InputEventType : uint8_t {
    Pointer,  // `pointer` says which: a Move only while that pointer is down (no hover)
    KeyDown,
    KeyUp,
    Focus,  // the window gained or lost focus (also minimised / restored)
    Quit,   // the window was closed
};

struct InputEvent {
    InputEventType type = InputEventType::Quit;
    PointerKind pointer = PointerKind::Down;  // for Pointer
    int pointerId = 0;  // 0: the mouse; touch fingers get 1, 2, ... while they are down
    Vec2 position{};    // canvas units; may lie outside the canvas over the bars
    Key key = Key::Unknown;
    char character = 0;    // lower-case letter or digit for Key::Character
    bool repeat = false;   // key auto-repeat
    bool focused = false;  // for Focus
};

class Window {
  public:
    // Opens the window and makes its GL context current. On failure returns null and sets
    // `error` to one line for the user (kNoDisplayMessage when there is no display).
    static std::unique_ptr<Window> Create(const WindowDesc& desc, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands every event waiting now to `on`, in order, as it is translated. Once per frame.
    void PollEvents(const std::function<void(const InputEvent&)>& on);
    // Shows the frame that was drawn.
    void SwapBuffers();
    // The drawable in framebuffer pixels, where the canvas goes in it and how tall it is
    // (for the renderer and Canvas::FitToViewport); in the browser also the page's safe-area
    // insets (wm_set_safe_area, layout note in Window.cpp).
    Viewport GetViewport() const;
    // Window coordinates (screen points, top-left origin) to canvas units.
    Vec2 WindowToCanvas(Vec2 windowPoint) const;
    // Changes vsync; returns false when the driver refuses.
    bool SetVsync(bool on);
    int msaaSamples() const { return samples_; }
    bool focused() const { return focused_; }

  private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int samples_ = 0;
    bool focused_ = true;
};

}  // namespace wm
