/*
 * Turns the end of a drag into a page change or a slide back. OnDrag only records whether the
 * pointer was fast; OnEndDrag weighs that and the distance, SnapToIndex picks the page,
 * StartLerping fixes both end points, and LateUpdate moves the content until ShouldStopLerping
 * ends the run. At rest the content's x is minus cellIndex times the page width, so changes at the
 * front of the row must move both together. Awake has to come first, since it finds the content
 * and the page width.
 */
#include "game/shop/ScrollSnap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "game/shop/ShopPanelManager.h"

namespace wm {

namespace {
// Index arithmetic that saturates instead of overflowing (a wild jump stays a wild jump).
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

int32_t ScrollSnap::CurrentIndex() const {
    int32_t count = LayoutElementCount();
    if (count <= 0) return actualIndex;
    int32_t r = actualIndex % count;
    // The remainder keeps the sign of the dividend, so a negative one is lifted by one count: with
    // 4 pages, actualIndex -1 gives -1 and then 3.
    return r < 0 ? r + count : r;
}

void ScrollSnap::Awake() {
    actualIndex = cellIndex = startingIndex;
    // Code that listens has to subscribe after this point.
    onLerpComplete.Clear();
    onRelease.Clear();
    wrapToken_ = 0;

    scrollRect = GetComponent<ScrollRect>();
    canvasGroup = GetComponent<CanvasGroup>();
    if (!scrollRect) Debug::LogErrorf("ScrollSnap on '{}': no scroll view on the object", name());
    if (!canvasGroup)
        Debug::LogErrorf("ScrollSnap on '{}': no input-blocking group on the object", name());
    content = scrollRect ? scrollRect->content.Get() : nullptr;
    if (!content) {
        Debug::LogErrorf("ScrollSnap on '{}': the scroll view has no content", name());
        return;
    }
    if (auto* grid = content->gameObject().GetComponent<GridLayoutGroup>())
        cellSize = grid->cellSize;
    else
        Debug::LogErrorf("ScrollSnap on '{}': no grid layout on the content", name());
    if (!(cellSize.x > 0) || !std::isfinite(cellSize.x))
        Debug::LogErrorf("ScrollSnap on '{}': page width {} is unusable; 1 is used", name(),
                         cellSize.x);

    SetContentX(-(PageWidth() * static_cast<float>(cellIndex)));
    SetContentSize(LayoutElementCount());
    if (startingIndex < LayoutElementCount()) MoveToIndex(startingIndex);
}

float ScrollSnap::PageWidth() const {
    return cellSize.x > 0 && std::isfinite(cellSize.x) ? cellSize.x : 1.f;
}

void ScrollSnap::SetContentX(float x) {
    RectTransform* c = content.Get();
    if (!c) return;
    c->SetAnchoredPosition({x, c->anchoredPosition().y});
}

int32_t ScrollSnap::LayoutElementCount() const {
    RectTransform* c = content.Get();
    if (!c) return 0;
    int32_t n = 0;
    for (Transform* child : c->children()) {
        GameObject& go = child->gameObject();
        if (go.activeInHierarchy() && go.GetComponent<LayoutElement>()) ++n;
    }
    return n;
}

// Highest cellIndex that still leaves the view filled: 5 pages of 300 in a view 650 wide give
// floor(2.17) = 2 fitting pages, so 5 - 2 = 3. The fit is made finite and capped first, as casting
// a float outside the int range is undefined.
int32_t ScrollSnap::CalculateMaxIndex() const {
    const RectTransform* own = AsRect(transform());
    float view = own ? own->rect().width : 0.f;
    float fit = std::floor(view / PageWidth());
    if (!std::isfinite(fit)) fit = 0;
    fit = std::clamp(fit, 0.f, 1e6f);
    return LayoutElementCount() - static_cast<int32_t>(fit);
}

float ScrollSnap::PageOffset() const {
    RectTransform* c = content.Get();
    if (!c) return 0;
    float w = PageWidth();
    float off = std::fabs((c->anchoredPosition().x + static_cast<float>(cellIndex) * w) / w);
    return std::isfinite(off) ? std::min(off, 1e6f) : 0.f;
}

// One fast frame is enough: the flag stays set until the drag ends, even if the pointer slows
// down. 20 units in 0.016 s are 20 / 16 = 1.25 units per ms, above the default limit of 1.
void ScrollSnap::OnDrag(PointerEventData& e) {
    float dt = Time::deltaTime();
    if (!(dt > 0)) return;  // a zero frame time reads as an infinite speed: no trigger
    float speed = std::fabs(e.delta.x / (dt * 1000.f));
    if (std::isfinite(speed) && speed > triggerAcceleration) indexChangeTriggered = true;
}

bool ScrollSnap::IndexShouldChangeFromDrag(const PointerEventData&) {
    if (indexChangeTriggered) {
        // Used up here, so a fast drag does not carry over to the next one.
        indexChangeTriggered = false;
        return true;
    }
    return PageOffset() * 100.f > triggerPercent;
}

// Counts the whole pages dragged, plus one if the rest exceeds triggerPercent. At the default of
// 5, an offset of 1.2 gives 2 and 1.03 gives 1. Below one page the answer is 1, because the caller
// has already decided to move.
int32_t ScrollSnap::CalculateScrollingAmount(const PointerEventData&) const {
    float offset = PageOffset();
    float whole = std::floor(offset);
    if (whole == 0) return 1;
    int32_t pages = static_cast<int32_t>(whole);
    return (offset - whole) * 100.f > triggerPercent ? pages + 1 : pages;
}

void ScrollSnap::OnEndDrag(PointerEventData& e) {
    if (IndexShouldChangeFromDrag(e)) {
        int32_t direction = e.pressPosition.x > e.position.x ? 1 : -1;
        SnapToIndex(Saturate(int64_t{cellIndex} +
                             int64_t{direction} * int64_t{CalculateScrollingAmount(e)}));
    } else {
        StartLerping();
    }
}

// actualIndex takes the same step as cellIndex in both branches. When wrapping, n may lie outside
// the row while the animation runs, and WrapElementAround shifts cellIndex at its end; otherwise n
// is limited first, so the step counts only the real move.
void ScrollSnap::SnapToIndex(int32_t n) {
    int32_t max = CalculateMaxIndex();
    if (wrapAround && max >= 1) {
        actualIndex = Saturate(int64_t{actualIndex} + n - cellIndex);
        cellIndex = n;
        // A second snap before the animation ends reuses the subscription; two of them would
        // rotate two pages.
        if (!wrapToken_) wrapToken_ = onLerpComplete.Subscribe([this] { WrapElementAround(); });
    } else {
        n = n < 0 ? 0 : std::min(n, max);
        actualIndex = Saturate(int64_t{actualIndex} + n - cellIndex);
        cellIndex = n;
    }
    onRelease.Invoke(cellIndex);
    StartLerping();
    TellIndicator(n);
}

// The content is placed within this call, without animation. onRelease is raised even when n is
// refused, then with the unchanged cellIndex.
void ScrollSnap::MoveToIndex(int32_t n) {
    int32_t max = CalculateMaxIndex();
    if (n >= 0 && n <= max) {
        actualIndex = Saturate(int64_t{actualIndex} + n - cellIndex);
        cellIndex = n;
    }
    onRelease.Invoke(cellIndex);
    if (RectTransform* c = content.Get())
        c->SetAnchoredPosition(CalculateTargetPoisition(cellIndex));
    TellIndicator(n);
}

void ScrollSnap::TellIndicator(int32_t n) {
    if (::wm::ShopPanelManager* shop = ShopPanelManager.Get()) {
        shop->ShowIndicator(n);
    } else if (!warnedNoShop_) {
        warnedNoShop_ = true;
        Debug::LogErrorf("ScrollSnap on '{}': no shop screen controller to tell the page to",
                         name());
    }
}

Vec2 ScrollSnap::CalculateTargetPoisition(int32_t index) const {
    RectTransform* c = content.Get();
    float y = c ? c->anchoredPosition().y : 0.f;
    return {-PageWidth() * static_cast<float>(index), y};
}

void ScrollSnap::SetContentSize(int32_t elementCount) {
    if (RectTransform* c = content.Get())
        c->SetSizeWithCurrentAnchors(0,
                                     PageWidth() * static_cast<float>(std::max(0, elementCount)));
}

// Also used with an unchanged cellIndex, to slide back after a weak drag. Input is blocked until
// ShouldStopLerping lifts it, so a new drag does not pull the content against the animation.
void ScrollSnap::StartLerping() {
    RectTransform* c = content.Get();
    releasedPosition = c ? c->anchoredPosition() : Vec2{};
    targetPosition = CalculateTargetPoisition(cellIndex);
    lerpStartedAt = Time::time();
    if (CanvasGroup* g = canvasGroup.Get()) g->blocksRaycasts = false;
    isLerping = true;
}

void ScrollSnap::LateUpdate() {
    if (!isLerping) return;
    LerpToElement();
    ShouldStopLerping();
}

void ScrollSnap::LerpToElement() {
    RectTransform* c = content.Get();
    if (!c) return;
    // 50 ms into a 200 ms animation t is 0.25, so a slide from 0 to -300 stands at -75. A duration
    // of zero or less goes straight to the end.
    float t = lerpTimeMilliSeconds > 0
                  ? (Time::time() - lerpStartedAt) * 1000.f / lerpTimeMilliSeconds
                  : 1.f;
    t = std::isfinite(t) ? std::clamp(t, 0.f, 1.f) : 1.f;
    // The end lands exactly on the target, whatever the rounding of the blend.
    float x = t >= 1.f ? targetPosition.x
                       : releasedPosition.x + (targetPosition.x - releasedPosition.x) * t;
    c->SetAnchoredPosition({x, c->anchoredPosition().y});
}

bool ScrollSnap::ShouldStopLerping() {
    RectTransform* c = content.Get();
    // Without content there is nothing to wait for.
    if (c && std::fabs(c->anchoredPosition().x - targetPosition.x) >= 0.001f) return false;
    isLerping = false;
    if (CanvasGroup* g = canvasGroup.Get()) g->blocksRaycasts = true;
    onLerpComplete.Invoke();
    if (wrapToken_) {
        onLerpComplete.Unsubscribe(wrapToken_);
        wrapToken_ = 0;
    }
    return true;
}

LayoutElement* ScrollSnap::FirstElement() const {
    RectTransform* c = content.Get();
    return c ? c->gameObject().GetComponentInChildren<LayoutElement>() : nullptr;
}

LayoutElement* ScrollSnap::LastElement() const {
    RectTransform* c = content.Get();
    if (!c) return nullptr;
    auto all = c->gameObject().GetComponentsInChildren<LayoutElement>();
    return all.empty() ? nullptr : all.back();
}

// Moves the content by one page width to make up for the rotation, so the picture does not jump.
// At cellIndex 0 and x = 0 with pages of 300, the last page goes to the front, cellIndex becomes 1
// and x becomes -300: the same page stays in view.
void ScrollSnap::WrapElementAround() {
    RectTransform* c = content.Get();
    if (!c) return;
    float w = PageWidth();
    if (cellIndex <= 0) {
        LayoutElement* last = LastElement();
        if (!last) return;
        last->transform().SetAsFirstSibling();
        cellIndex += 1;
        SetContentX(c->anchoredPosition().x - w);
    } else if (cellIndex >= CalculateMaxIndex()) {
        LayoutElement* first = FirstElement();
        if (!first) return;
        first->transform().SetAsLastSibling();
        cellIndex -= 1;
        SetContentX(c->anchoredPosition().x + w);
    }
}

void ScrollSnap::PushLayoutElement(LayoutElement& element) {
    RectTransform* c = content.Get();
    if (!c) return;
    element.transform().SetParent(c, false);
    SetContentSize(LayoutElementCount());
}

void ScrollSnap::PopLayoutElement() {
    LayoutElement* last = LastElement();
    if (!last) return;
    int32_t count = LayoutElementCount();
    int32_t maxBefore = CalculateMaxIndex();
    // Hidden at once so it no longer counts; freed at the end of the frame.
    last->gameObject().SetActive(false);
    Destroy(&last->gameObject());
    SetContentSize(count - 1);
    // The old maximum is now one too high, so the index steps back: with 5 pages and one fitting,
    // 4 becomes 3.
    if (cellIndex == maxBefore) cellIndex -= 1;
}

// A page added in front pushes the others right by one width, so the content moves left to match:
// with pages of 300, cellIndex 1 at x = -300 becomes 2 at -600 and the view shows the same page.
void ScrollSnap::UnshiftLayoutElement(LayoutElement& element) {
    RectTransform* c = content.Get();
    if (!c) return;
    cellIndex += 1;
    element.transform().SetParent(c, false);
    element.transform().SetAsFirstSibling();
    SetContentSize(LayoutElementCount());
    SetContentX(c->anchoredPosition().x - PageWidth());
}

void ScrollSnap::ShiftLayoutElement() {
    LayoutElement* first = gameObject().GetComponentInChildren<LayoutElement>();
    if (!first) return;
    int32_t count = LayoutElementCount();
    first->gameObject().SetActive(false);
    Destroy(&first->gameObject());
    SetContentSize(count - 1);
    cellIndex -= 1;
    if (RectTransform* c = content.Get()) SetContentX(c->anchoredPosition().x + PageWidth());
}

}  // namespace wm
