/*
 * Derives the canvas height from the screen's shape and holds the current height and two sets of
 * insets as process-wide state. The setters check values as they arrive, while CanvasSafeArea
 * combines the two sets on each read.
 */
#include "engine/graphics/CanvasSize.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace wm {

namespace {
float g_height = kCanvasMinHeight;
SafeInsets g_safe, g_floor;

// Returns the value to store: the previous one on refusal, else at most a quarter of the current
// height, so 400 becomes 320 at height 1280.
float Inset(float v, const char* edge, float previous) {
    if (!std::isfinite(v) || v < 0) {
        Debug::LogErrorf("canvas: {} inset {} refused (canvas units, 0 or more)", edge, v);
        return previous;
    }
    return std::min(v, g_height * 0.25f);
}
}  // namespace

float CanvasHeightFor(float w, float h) {
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return kCanvasMinHeight;
    // A 1080 x 2340 screen gives 720 * 2340 / 1080 = 1560; 1920 x 1080 gives 405, raised to 1280.
    return std::clamp(kCanvasWidth * h / w, kCanvasMinHeight, kCanvasMaxHeight);
}

float CanvasHeight() { return g_height; }

void SetCanvasHeight(float h) {
    if (!std::isfinite(h)) {
        Debug::LogErrorf("canvas: height {} refused", h);
        return;
    }
    g_height = std::clamp(h, kCanvasMinHeight, kCanvasMaxHeight);
}

SafeInsets CanvasSafeArea() {
    // A shorter canvas may leave insets past their cap.
    float cap = g_height * 0.25f;
    // An inset of 420 stored at height 1680 reads as 320 at 1280, and as 420 again if the height
    // returns.
    return {std::min(std::max(g_safe.top, g_floor.top), cap),
            std::min(std::max(g_safe.bottom, g_floor.bottom), cap)};
}

void SetCanvasSafeArea(float top, float bottom) {
    g_safe.top = Inset(top, "top", g_safe.top);
    g_safe.bottom = Inset(bottom, "bottom", g_safe.bottom);
}

void SetCanvasSafeAreaFloor(float top, float bottom) {
    g_floor.top = Inset(top, "top", g_floor.top);
    g_floor.bottom = Inset(bottom, "bottom", g_floor.bottom);
}

}  // namespace wm
