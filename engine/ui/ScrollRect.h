// The scroll view: moves its content rectangle while the pointer drags over it, and clips the
// content to its viewport (drawing and pointer hits). A press that does not move clicks what
// lies under it; one that moves past the drag threshold drags the content instead. Snapping
// and paging are left to other behaviours on the same object (they receive the same drag
// events, after this one).
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace wm {

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  public:
    enum class MovementType {
        Unrestricted,  // the content goes wherever it is dragged
        Elastic,       // may be pulled past its edges and springs back
        Clamped        // stops at its edges
    };

    Ref<RectTransform> content;
    // The visible window; empty: this object's own rect.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Unrestricted;
    float elasticity = 0.1f;  // seconds to spring back (Elastic)
    // Keeps moving after release, slowing by decelerationRate per second.
    bool inertia = false;
    float decelerationRate = 0.135f;
    // Clip drawing and pointer hits of everything below this object to the viewport.
    bool clipContent = true;

    // Raised with the content's anchored position whenever this view moves it.
    Event<Vec2> onValueChanged;

    RectTransform* viewRect() const;
    bool isDragging() const { return dragging_; }
    Vec2 velocity() const { return velocity_; }  // interface units per second
    void StopMovement() { velocity_ = {}; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    // How far the content must move to sit inside its bounds (zero when it does).
    Vec2 BoundsOffset(Vec2 anchored) const;
    void SetContentPosition(Vec2 p);

    bool dragging_ = false;
    Vec2 pointerStartLocal_;
    Vec2 contentStart_;
    Vec2 velocity_;
    Vec2 lastPosition_;
    bool hasLast_ = false;
};

}  // namespace wm
