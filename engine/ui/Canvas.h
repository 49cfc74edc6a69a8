// The canvas (root of an interface tree, screen-space overlay), the input-blocking group and
// the safe-area rectangle. A canvas is a top-level object with a RectTransform; it covers the
// 720 x CanvasHeight() canvas in interface space (engine/graphics/CanvasSize.h). The window
// layer fits that canvas into the window (FitToViewport) and tells the canvas how many pixels
// one canvas unit takes (scale factor; 1 headless).
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace wm {

class Camera;
struct Viewport;

class Canvas : public Behaviour {
  public:
    // The size every root canvas takes: 720 x CanvasHeight().
    static Vec2 ScreenSize() { return {kCanvasWidth, CanvasHeight()}; }

    // Higher orders draw above and take pointer hits first.
    int sortingOrder = 0;

    // Pixels per canvas unit (the window's canvas width / 720). Non-finite or non-positive
    // values are refused (logged) and leave the factor as it was.
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float f);

    // Screen space is the canvas rectangle in pixels, y up, origin at its bottom-left:
    // screen = interface point x scale factor.
    Vec2 CanvasToScreen(Vec2 p) const { return p * scaleFactor_; }
    Vec2 ScreenToCanvas(Vec2 s) const;
    // World position of an interface object to its screen point. `cam` is null for this
    // overlay canvas, whose world space is interface space.
    Vec2 WorldToScreenPoint(const Camera* cam, Vec3 world) const;
    // Overlay canvases render without a camera.
    Camera* worldCamera() const { return nullptr; }

    RectTransform* rectTransform() const { return AsRect(transform()); }

    // Runs the layout groups of this canvas top-down and brings every rect up to date.
    void UpdateLayout();
    // Same for every active root canvas.
    static void ForceUpdateCanvases();
    // Makes the interface follow a window's viewport: the canvas height, the safe-area
    // insets when the platform reports them (converted to canvas units; a bar at that edge
    // takes its part; SetCanvasSafeArea), and every root canvas's pixels per unit. Call
    // before the frame.
    static void FitToViewport(const Viewport& vp);

    // Active, enabled root canvases (not nested in another canvas), topmost first.
    static std::vector<Canvas*> ActiveRootCanvases();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    float scaleFactor_ = 1.f;
};

// Fades and switches input for an object and everything under it.
class CanvasGroup : public Behaviour {
  public:
    float alpha = 1.f;  // multiplies the alpha of everything drawn below, 0..1
    // Off: buttons below do not react (they still take hits and hide what is under them).
    bool interactable = true;
    // Off: nothing below takes pointer hits; presses go to whatever lies underneath.
    bool blocksRaycasts = true;
    // On: the alpha and interactable of the groups above do not apply here or below
    // (their blocksRaycasts still does).
    bool ignoreParentGroups = false;
};

// Keeps its object's rect filling the parent less the safe-area insets (Inside: content
// that must stay clear of a notch or the home bar), or the parent plus them (Bleed: a
// backdrop inside an Inside rect that must reach the screen's edges). Applied when enabled
// and in every layout pass.
class SafeArea : public Behaviour {
  public:
    enum class Mode { Inside, Bleed };
    Mode mode = Mode::Inside;

    void Apply();
    void OnEnable() override { Apply(); }

  private:
    SafeInsets applied_{-1, -1};  // what the rect was last set for
    Mode appliedMode_ = Mode::Inside;
};

// Whether buttons under `t` react: every enabled group from t up (to the first that
// ignores its parents) is interactable.
bool GroupsAllowInteraction(const Transform& t);

}  // namespace wm
