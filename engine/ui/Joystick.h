// The on-screen joystick base: a ring (background) with a knob (handle) that follows the
// pointer. It turns pointer positions into a two-axis input clamped to the unit circle and
// places the knob; subclasses hook in through HandleInput and the pointer handlers. Lives on
// the control's object (which needs a Graphic to take presses) inside a canvas.
#pragma once

#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace wm {

class Canvas;
class Camera;

enum class AxisOptions { Both, Horizontal, Vertical };

class Joystick : public Behaviour,
                 public IPointerDownHandler,
                 public IDragHandler,
                 public IPointerUpHandler,
                 public IInitializePotentialDragHandler {
  public:
    // Knob offset per unit of input, in ring radii; made non-negative on first activation.
    float handleRange = 1.f;
    // Input length at or below which the input counts as zero; made non-negative likewise.
    float deadZone = 0.f;
    AxisOptions axisOptions = AxisOptions::Both;
    // Report each output axis as -1, 0 or 1.
    bool snapX = false;
    bool snapY = false;
    Ref<RectTransform> background;  // the ring
    Ref<RectTransform> handle;      // the knob, inside the ring

    // The output: the input with snapping applied. Zero while no pointer is down.
    float Horizontal() const;
    float Vertical() const;
    Vec2 Direction() const { return {Horizontal(), Vertical()}; }
    // The raw input (unit circle, no snapping).
    Vec2 input() const { return input_; }

    float HandleRange() const { return handleRange; }
    void SetHandleRange(float v) { handleRange = std::fabs(v); }
    float DeadZone() const { return deadZone; }
    void SetDeadZone(float v) { deadZone = std::fabs(v); }

    // First activation: non-negative range and dead zone, the canvas found, the ring's pivot
    // and the knob's anchors and pivot centred, the knob at the centre.
    void Start() override;

    // The press is handled as a drag to the press point.
    void OnPointerDown(PointerEventData& e) override;
    // Input from the pointer's offset to the ring's centre, then HandleInput, then the knob.
    void OnDrag(PointerEventData& e) override;
    // Input back to zero and the knob to the centre.
    void OnPointerUp(PointerEventData& e) override;
    // Every movement counts, not only moves past the drag threshold.
    void OnInitializePotentialDrag(PointerEventData& e) override;

  protected:
    // Called from OnDrag with the input's length and direction, the ring's radius (half its
    // size, interface units) and the canvas camera (null for an overlay canvas), before the
    // knob moves. The base zeroes the input inside the dead zone and normalises it beyond
    // length 1.
    virtual void HandleInput(float magnitude, Vec2 normalised, Vec2 radius, Camera* cam);

    Vec2 input_;
    Ref<Canvas> canvas_;
    Camera* cam_ = nullptr;

  private:
    float Snap(float value, AxisOptions axis) const;
};

}  // namespace wm
