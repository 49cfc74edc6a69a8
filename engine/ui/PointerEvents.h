// Pointer events as behaviours receive them: the event data and the handler interfaces. A
// behaviour implements an interface to receive that event; the event system finds the
// handler by walking up from the widget under the pointer to its ancestors, and calls every
// active, enabled behaviour on that object that implements it, in component order.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace wm {

class Camera;  // a 3D camera (defined by the camera layer); overlay canvases have none

enum class PointerButton { Left, Right, Middle };

// One pointer (the mouse, or one finger). Positions are interface space: canvas units, y up,
// origin at the canvas's bottom-left (see engine/ui/RectTransform.h). Valid during the call.
struct PointerEventData {
    int pointerId = 0;  // 0: the mouse; 1, 2, ...: touch fingers
    PointerButton button = PointerButton::Left;
    Vec2 position;       // now
    Vec2 pressPosition;  // where the press began
    Vec2 delta;          // movement since this pointer's previous event
    bool dragging = false;
    bool eligibleForClick = false;  // pressed and not yet dragged
    // A press must move this far before it becomes a drag; a potential-drag handler may
    // switch the threshold off for its press.
    bool useDragThreshold = true;
    Ref<GameObject> pointerEnter;        // widget under the pointer now
    Ref<GameObject> rawPointerPress;     // widget under the pointer at the press
    Ref<GameObject> pointerPress;        // object that took the press (down or click handler)
    Ref<GameObject> pointerDrag;         // object that takes the drag
    Camera* pressEventCamera = nullptr;  // null: screen-space overlay canvas
    float clickTime = 0;                 // unscaled seconds of the last click
    int clickCount = 0;
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
// Press and release on the same object without a drag in between.
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
// While a pointer is down: it moved onto / off this object (a finger has no hover).
class IPointerEnterHandler {
  public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
  public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
// At the press, on the object that would take a drag (e.g. to stop scrolling inertia).
class IInitializePotentialDragHandler {
  public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

}  // namespace wm
