// The snapping page scroller: turns a free horizontal scroll view into pages that snap into
// place after a drag, can be jumped to, may wrap around by rotating pages from one end to the
// other, and tells the shop which page it went to. It sits on the scroll view's own object
// and works on that view's content, whose active direct children with a layout-element
// marker are the pages, all of the width of the content grid's cell.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"

namespace wm {

class ScrollRect;
class CanvasGroup;
class RectTransform;
class LayoutElement;
class ShopPanelManager;

using OnLerpCompleteEvent = Event<>;
using OnReleaseEvent = Event<int>;

class ScrollSnap : public Behaviour, public IDragHandler, public IEndDragHandler {
  public:
    // Scene settings.
    int32_t startingIndex = 0;  // page shown at creation
    bool wrapAround = false;    // snapping past either end rotates pages instead of stopping
    float lerpTimeMilliSeconds = 200.f;  // snap animation, milliseconds of game time
    float triggerPercent = 5.f;          // share of a page (percent) a drag must exceed
    float triggerAcceleration = 1.f;     // pointer speed (units per ms) that always pages
    // Raised when a snap animation ends / with the page index when a snap or jump is decided.
    // Emptied at creation; listeners are added by code.
    OnLerpCompleteEvent onLerpComplete;
    OnReleaseEvent onRelease;

    // Run-time state.
    int32_t actualIndex = 0;  // logical page; not changed by the rotations of wrap-around
    int32_t cellIndex = 0;    // position of the page in view in the current page order
    Ref<::wm::ScrollRect> scrollRect;
    Ref<::wm::CanvasGroup> canvasGroup;
    Ref<RectTransform> content;
    Vec2 cellSize;  // x is the page width, interface units
    bool indexChangeTriggered = false;
    bool isLerping = false;
    float lerpStartedAt = 0;  // seconds of game time
    Vec2 releasedPosition;
    Vec2 targetPosition;
    // The shop screen controller told of every page change; set in the scene.
    Ref<::wm::ShopPanelManager> ShopPanelManager;

    // actualIndex modulo the page count, never negative (actualIndex itself with no pages).
    int32_t CurrentIndex() const;

    void SnapToIndex(int32_t newCellIndex);
    void SnapToNext() { SnapToIndex(cellIndex + 1); }
    void SnapToPrev() { SnapToIndex(cellIndex - 1); }
    // Jumps at once; a page outside 0..max keeps the indices.
    void MoveToIndex(int32_t newCellIndex);

    // Page list changes at the ends. The removing ones destroy the page's object at the end
    // of the frame and do nothing when there is no page.
    void PushLayoutElement(LayoutElement& element);
    void PopLayoutElement();
    void UnshiftLayoutElement(LayoutElement& element);
    void ShiftLayoutElement();

    // Active direct children of the content with a layout-element marker.
    int32_t LayoutElementCount() const;
    // Pages a finished drag moves: at least 1.
    int32_t CalculateScrollingAmount(const PointerEventData& e) const;

    void Awake() override;
    void LateUpdate() override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

  private:
    void StartLerping();
    void LerpToElement();
    bool ShouldStopLerping();
    int32_t CalculateMaxIndex() const;
    bool IndexShouldChangeFromDrag(const PointerEventData& e);
    void WrapElementAround();
    void SetContentSize(int32_t elementCount);
    Vec2 CalculateTargetPoisition(int32_t index) const;

    // Distance of the content from the page at cellIndex, in pages (never negative).
    float PageOffset() const;
    // Page width with a safe fallback for a broken grid.
    float PageWidth() const;
    void SetContentX(float x);
    void TellIndicator(int32_t n);
    LayoutElement* FirstElement() const;
    LayoutElement* LastElement() const;

    Event<>::Token wrapToken_ = 0;
    bool warnedNoShop_ = false;
};

}  // namespace wm
