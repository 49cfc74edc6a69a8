// The interface canvas's size: always 720 units wide, and as tall as the screen's shape asks,
// from 1280 (a 9:16 phone) up to 1680 (9:21). A wider screen keeps 1280 and shows bars at the
// sides, a taller one keeps 1680 with bars above and below. Also the safe-area insets: the
// parts at the top and bottom of a phone's screen under a notch, a camera cut-out or the home
// bar, where nothing important may go. One screen per process; main thread only.
#pragma once

namespace wm {

inline constexpr float kCanvasWidth = 720.f;
inline constexpr float kCanvasMinHeight = 1280.f;
inline constexpr float kCanvasMaxHeight = 1680.f;

// The canvas height for a screen of w x h (pixels or points: only the shape counts).
// Degenerate or non-finite sizes give 1280.
float CanvasHeightFor(float w, float h);

// The current canvas height (1280 until someone sets another).
float CanvasHeight();
// Clamped to 1280..1680; a non-finite value is refused with a log line.
void SetCanvasHeight(float h);

// Insets in canvas units from the top and bottom edges of the canvas.
struct SafeInsets {
    float top = 0, bottom = 0;
    bool operator==(const SafeInsets&) const = default;
};
// The insets in force: each the larger of what the platform reports and the floor below.
SafeInsets CanvasSafeArea();
// What the platform reports (a phone's notch and home bar). Each inset is kept to 0..a
// quarter of the canvas height; a negative or non-finite one is refused with a log line (the
// other is still taken).
void SetCanvasSafeArea(float top, float bottom);
// A floor under the platform's report, to try a notch where there is none (--set
// ui.safe_top); the same checks.
void SetCanvasSafeAreaFloor(float top, float bottom);

}  // namespace wm
