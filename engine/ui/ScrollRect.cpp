/*
 * Moves a content rect by pointer drag and, between drags, springs it back or lets it coast.
 * OnBeginDrag records the press point and the content's position, OnDrag places the content from
 * those two, and LateUpdate measures the speed during the drag and uses it afterwards. Both OnDrag
 * and LateUpdate get edge corrections from BoundsOffset and move the content through
 * SetContentPosition, which raises onValueChanged.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace wm {

namespace {
// Local point of `world` in the space where `content` is positioned (its parent's).
bool ToContentParent(const RectTransform& content, Vec2 world, Vec2& out) {
    UiAffine inv;
    const Transform* p = content.parent();
    UiAffine w = p ? WorldAffine(*p) : UiAffine{};
    if (!w.Invert(inv)) return false;
    out = inv.Apply(world);
    return true;
}

// Pulling past an edge moves the content less and less the further it goes.
float Damped(float overshoot, float viewSize) {
    if (viewSize <= 0) return 0;
    // With a view of 500, an overshoot of 100 gives k about 0.099 and a result of about 50; 1000
    // gives about 262. The result approaches the view size but does not pass it.
    float k = 1.f - 1.f / (std::fabs(overshoot) * 0.55f / viewSize + 1.f);
    return k * viewSize * (overshoot < 0 ? -1.f : 1.f);
}
}  // namespace

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return AsRect(transform());
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& /*e*/) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* c = content.Get();
    if (e.button != PointerButton::Left || !c || !isActiveAndEnabled()) return;
    // From the press point, so the content stays under the finger exactly.
    if (!ToContentParent(*c, e.pressPosition, pointerStartLocal_)) return;
    contentStart_ = c->anchoredPosition();
    velocity_ = {};
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = content.Get();
    if (!dragging_ || !c || e.button != PointerButton::Left) return;
    Vec2 local;
    if (!ToContentParent(*c, e.position, local)) return;
    Vec2 now = c->anchoredPosition();
    // Measured from the start of the drag rather than added up event by event, so earlier clamping
    // or damping does not pile up in the result.
    Vec2 pos = contentStart_ + (local - pointerStartLocal_);
    if (!horizontal) pos.x = now.x;
    if (!vertical) pos.y = now.y;
    Vec2 off = BoundsOffset(pos);
    if (movementType == MovementType::Clamped) {
        pos += off;
    } else if (movementType == MovementType::Elastic) {
        Rect v = viewRect() ? viewRect()->rect() : Rect{};
        // `off` leads back to the edge, so -off is the overshoot: the content goes to the edge and
        // then out again by the damped part.
        if (off.x != 0) pos.x += off.x + Damped(-off.x, v.width);
        if (off.y != 0) pos.y += off.y + Damped(-off.y, v.height);
    }
    SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button == PointerButton::Left) dragging_ = false;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
    hasLast_ = false;
}

void ScrollRect::SetContentPosition(Vec2 p) {
    RectTransform* c = content.Get();
    if (!c || c->anchoredPosition() == p) return;
    c->SetAnchoredPosition(p);
    onValueChanged.Invoke(p);
}

Vec2 ScrollRect::BoundsOffset(Vec2 anchored) const {
    RectTransform* c = content.Get();
    RectTransform* view = viewRect();
    if (movementType == MovementType::Unrestricted || !c || !view) return {};
    Vec2 corners[4];
    c->GetWorldCorners(corners);
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 w : corners) {
        Vec2 l;
        if (!view->WorldToLocal(w, l)) return {};
        lo = {std::min(lo.x, l.x), std::min(lo.y, l.y)};
        hi = {std::max(hi.x, l.x), std::max(hi.y, l.y)};
    }
    // Tests the proposed position without moving anything: the bounds measured now are shifted by
    // the distance still to go.
    Vec2 shift = anchored - c->anchoredPosition();
    lo += shift;
    hi += shift;
    Rect v = view->rect();
    Vec2 off;
    auto axis = [&](float cMin, float cMax, float vMin, float vMax, float pivot) {
        float room = (vMax - vMin) - (cMax - cMin);
        if (room > 0) {  // smaller than the view: it rests where its pivot says
            // Widens the content's span to the view's size. On y, a view from 0 to 500 with
            // content from 150 to 450 and pivot 1 gives -50 to 450, so the offset is 50 and the
            // content rests against the top.
            cMin -= room * pivot;
            cMax += room * (1 - pivot);
        }
        if (cMin > vMin) return vMin - cMin;
        if (cMax < vMax) return vMax - cMax;
        return 0.f;
    };
    if (horizontal) off.x = axis(lo.x, hi.x, v.xMin(), v.xMax(), c->pivot().x);
    if (vertical) off.y = axis(lo.y, hi.y, v.yMin(), v.yMax(), c->pivot().y);
    return off;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    float dt = Engine::HasCurrent() ? Engine::Current().clock().unscaledDeltaTime() : 0.f;
    Vec2 pos = c->anchoredPosition();
    if (dt <= 0) return;
    if (!dragging_) {
        Vec2 off = BoundsOffset(pos);
        Vec2 next = pos;
        for (int i = 0; i < 2; ++i) {
            float& o = i == 0 ? off.x : off.y;
            float& p = i == 0 ? next.x : next.y;
            float& v = i == 0 ? velocity_.x : velocity_.y;
            if (movementType == MovementType::Elastic && o != 0) {
                // Closes about 95% of the gap in `elasticity` seconds at any steady frame rate.
                // Under half a unit the rest is added whole, so the spring ends instead of
                // creeping.
                float k = elasticity > 0 ? 1.f - std::exp(-3.f * dt / elasticity) : 1.f;
                p += std::fabs(o) < 0.5f ? o : o * k;
                v = 0;
            } else if (inertia && v != 0) {
                float rate = std::clamp(decelerationRate, 0.f, 1.f);
                // The rate is the share of speed left after one second: at 0.135, a speed of 1000
                // falls to 135 however many frames that takes.
                v *= std::pow(rate, dt);
                if (std::fabs(v) < 1.f || !std::isfinite(v)) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) next += BoundsOffset(next);
        if (!(next == pos)) SetContentPosition(next);
        pos = next;
    } else if (inertia && hasLast_) {
        Vec2 v = (pos - lastPosition_) / dt;
        // Blends in new samples over roughly a tenth of a second, so a finger that rests before
        // release lets the speed fade instead of flinging the content.
        float k = std::min(1.f, dt * 10.f);
        velocity_ = velocity_ + (v - velocity_) * k;
    }
    lastPosition_ = pos;
    hasLast_ = true;
}

}  // namespace wm
