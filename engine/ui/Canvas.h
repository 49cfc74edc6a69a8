// The canvas (root of an interface tree, screen-space overlay) and the input-blocking group.
// A canvas is a top-level object with a RectTransform; it covers the 720 x 1280 reference
// canvas in interface space. The window layer letterboxes that canvas into the window and
// tells the canvas how many pixels one canvas unit takes (scale factor; 1 headless).
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace wm {

class Camera;

class Canvas : public Behaviour {
  public:
    static constexpr Vec2 kReferenceSize{kUiCanvasWidth, kUiCanvasHeight};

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

// Whether buttons under `t` react: every enabled group from t up (to the first that
// ignores its parents) is interactable.
bool GroupsAllowInteraction(const Transform& t);

}  // namespace wm
