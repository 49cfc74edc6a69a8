/*
 * Turns anchors, pivot, anchored position and size delta into a rect and a local position, and
 * caches both. A layout setter that changes a value goes through Changed, which recomputes at once
 * and passes a new rect on to the children. Reading rect() refreshes the parent's rect first, then
 * recomputes only if dirty_ is set or that rect differs. written_ holds the local x, y last
 * written or absorbed here, so a difference from the Transform means a move made elsewhere, which
 * is added to the anchored position.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"

namespace wm {

namespace {
// Where the pivot sits in the parent's space before the anchored offset, and the size.
void Resolve(const Rect& p, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 sizeDelta, Vec2& ref,
             Vec2& size) {
    // Example on x: a parent rect from -100 to 100 with anchors 0.25 and 0.75 gives lo -50 and hi
    // 50; a size delta of 20 makes the size 120, and pivot 0.5 puts ref at 0.
    Vec2 lo{p.x + aMin.x * p.width, p.y + aMin.y * p.height};
    Vec2 hi{p.x + aMax.x * p.width, p.y + aMax.y * p.height};
    size = (hi - lo) + sizeDelta;
    ref = lo + (hi - lo) * pivot;
}
}  // namespace

Vec2 RectTransform::anchoredPosition() const {
    Absorb();
    return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vec2 a) {
    if (a == anchorMin_) return;
    anchorMin_ = a;
    Changed();
}
void RectTransform::SetAnchorMax(Vec2 a) {
    if (a == anchorMax_) return;
    anchorMax_ = a;
    Changed();
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (min == anchorMin_ && max == anchorMax_) return;
    anchorMin_ = min;
    anchorMax_ = max;
    Changed();
}
void RectTransform::SetPivot(Vec2 p) {
    if (p == pivot_) return;
    pivot_ = p;
    Changed();
}
void RectTransform::SetAnchoredPosition(Vec2 p) {
    // Folds in an outside move first. Otherwise a `p` equal to the old stored value would return
    // early and leave the object where the tween put it.
    Absorb();
    if (p == anchoredPosition_) return;
    anchoredPosition_ = p;
    Changed();
}
void RectTransform::SetSizeDelta(Vec2 s) {
    if (s == sizeDelta_) return;
    sizeDelta_ = s;
    Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    // Solves size = anchor span + size delta for the delta: in a parent 400 wide with anchors 0
    // and 1, a width of 300 stores -100.
    Rect p = parentRect();
    Vec2 s = sizeDelta_;
    if (axis == 0)
        s.x = size - p.width * (anchorMax_.x - anchorMin_.x);
    else if (axis == 1)
        s.y = size - p.height * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(s);
}

void RectTransform::SetInsets(Vec2 minInset, Vec2 maxInset) {
    // The rect spans from anchorMin's point + minInset to anchorMax's point - maxInset.
    Absorb();
    // Insets 10 and 30 on x with pivot 0.5 give size delta -40 and anchored position -10: between
    // anchors 0 and 1 of a parent 200 wide, the rect runs from 10 to 170, measured from the
    // parent's left edge.
    sizeDelta_ = Vec2{-(minInset.x + maxInset.x), -(minInset.y + maxInset.y)};
    // The pivot lands at minInset + pivot * (span - both insets) from the low anchor point.
    anchoredPosition_ = {minInset.x * (1 - pivot_.x) - maxInset.x * pivot_.x,
                         minInset.y * (1 - pivot_.y) - maxInset.y * pivot_.y};
    Changed();
}

void RectTransform::Place(Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
    Absorb();
    if (anchorMin_ == anchor && anchorMax_ == anchor && pivot_ == pivot &&
        anchoredPosition_ == pos && sizeDelta_ == size)
        return;
    anchorMin_ = anchorMax_ = anchor;
    pivot_ = pivot;
    anchoredPosition_ = pos;
    sizeDelta_ = size;
    Changed();
}

RectTransform* RectTransform::parentRectTransform() const {
    if (parent() != parentRaw_) {
        parentRaw_ = parent();
        parentRT_ = parentRaw_ ? dynamic_cast<RectTransform*>(parentRaw_) : nullptr;
        dirty_ = true;
    }
    return parentRT_;
}

Rect RectTransform::parentRect() const {
    RectTransform* p = parentRectTransform();
    return p ? p->rect() : Rect{};
}

const Rect& RectTransform::rect() const { return RefreshFrom(parentRect()); }

void RectTransform::Absorb() const {
    // Someone moved this object through the plain Transform (a tween, SetPosition): keep the
    // move by shifting the anchored position by the same amount.
    Vec3 lp = localPosition();
    // Depth is not part of the layout. With written_ at 100 and a tween now at 130, the anchored x
    // grows by 30. The rect does not depend on the position, so dirty_ stays as it is.
    if (lp.x != written_.x || lp.y != written_.y) {
        anchoredPosition_ += Vec2{lp.x - written_.x, lp.y - written_.y};
        written_ = {lp.x, lp.y};
        ++layoutVersion_;
    }
}

const Rect& RectTransform::RefreshFrom(const Rect& p) const {
    Absorb();
    parentRectTransform();  // notices a parent lost without OnParentChanged
    if (!dirty_ && p == seenParentRect_) return rect_;
    Vec2 ref, size;
    Resolve(p, anchorMin_, anchorMax_, pivot_, sizeDelta_, ref, size);
    Rect r{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    Vec2 lp2 = ref + anchoredPosition_;
    Vec3 lp = localPosition();
    if (lp.x != lp2.x || lp.y != lp2.y)
        const_cast<RectTransform*>(this)->SetLocalPosition({lp2.x, lp2.y, lp.z});
    if (!(r == rect_) || lp.x != lp2.x || lp.y != lp2.y) ++layoutVersion_;
    // Must match the stored local position, or the next Absorb would take this write for an
    // outside move and add it to the anchored position.
    written_ = lp2;
    rect_ = r;
    seenParentRect_ = p;
    dirty_ = false;
    return rect_;
}

void RectTransform::RefreshChildren() const {
    for (Transform* c : children()) {
        auto* rc = AsRect(*c);
        if (!rc) continue;
        Rect before = rc->rect_;
        // Read before RefreshFrom, which clears the flag. The descent stops at a clean child whose
        // rect stayed the same, since the layout below it depends on that rect and not on its
        // position.
        bool wasDirty = rc->dirty_;
        rc->RefreshFrom(rect_);
        if (wasDirty || !(before == rc->rect_)) rc->RefreshChildren();
    }
}

void RectTransform::Changed() {
    dirty_ = true;
    // A copy, because rect() overwrites rect_. A pure position change ends here: the children's
    // local positions are relative to this object, so they move along with it.
    Rect before = rect_;
    rect();
    if (!(before == rect_)) RefreshChildren();
}

void RectTransform::OnParentChanged() {
    parentRaw_ = parent();
    parentRT_ = parentRaw_ ? dynamic_cast<RectTransform*>(parentRaw_) : nullptr;
    Vec3 lp = localPosition();
    Rect p = parentRT_ ? parentRT_->rect() : Rect{};
    if (lp.x != written_.x || lp.y != written_.y) {
        // The world placement was kept: the new local position stays, so derive the anchored
        // position from it. (When the local placement was kept, the anchored position stays.)
        Vec2 ref, size;
        Resolve(p, anchorMin_, anchorMax_, pivot_, sizeDelta_, ref, size);
        anchoredPosition_ = Vec2{lp.x, lp.y} - ref;
        // Keeps RefreshFrom below from absorbing the same difference a second time.
        written_ = {lp.x, lp.y};
    }
    dirty_ = true;
    RefreshFrom(p);
    RefreshChildren();
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
    const Rect& r = rect();
    UiAffine w = WorldAffine(*this);
    out[0] = w.Apply({r.xMin(), r.yMin()});
    out[1] = w.Apply({r.xMin(), r.yMax()});
    out[2] = w.Apply({r.xMax(), r.yMax()});
    out[3] = w.Apply({r.xMax(), r.yMin()});
}

Vec2 RectTransform::WorldCenter() const {
    const Rect& r = rect();
    return WorldAffine(*this).Apply(r.center());
}

bool RectTransform::WorldToLocal(Vec2 world, Vec2& local) const {
    rect();
    UiAffine inv;
    if (!WorldAffine(*this).Invert(inv)) return false;
    local = inv.Apply(world);
    return true;
}

const UiParts& RectTransform::parts() const {
    const auto& comps = gameObject().components();
    // The count and the last component's id stand for the whole list, so a repeat call skips the
    // casts; the initial count of -1 forces the first scan.
    ObjectId last = comps.empty() ? ObjectId{} : comps.back()->id();
    if (comps.size() == partsCount_ && last == partsLast_) return parts_;
    parts_ = {};
    for (const auto& c : comps) {
        Component* p = c.get();
        if (!parts_.graphic) parts_.graphic = dynamic_cast<Graphic*>(p);
        if (!parts_.group) parts_.group = dynamic_cast<CanvasGroup*>(p);
        if (!parts_.scroll) parts_.scroll = dynamic_cast<ScrollRect*>(p);
        if (!parts_.layout) parts_.layout = dynamic_cast<LayoutGroup*>(p);
        if (!parts_.element) parts_.element = dynamic_cast<LayoutElement*>(p);
        if (!parts_.canvas) parts_.canvas = dynamic_cast<Canvas*>(p);
        if (!parts_.button) parts_.button = dynamic_cast<Button*>(p);
        if (!parts_.safeArea) parts_.safeArea = dynamic_cast<SafeArea*>(p);
    }
    partsCount_ = comps.size();
    partsLast_ = last;
    return parts_;
}

// ---- UiAffine ----

bool UiAffine::Invert(UiAffine& out) const {
    float det = determinant();
    // Leaves `out` untouched on failure. `out` must be a different object from this one, as its
    // fields are written while a, b, c and d are still being read.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    float id = 1.f / det;
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

UiAffine UiAffine::Local(const Transform& t) {
    Vec3 p = t.localPosition();
    Vec3 s = t.localScale();
    Quat q = t.localRotation();
    if (q == Quat::identity()) return {s.x, 0, 0, s.y, p.x, p.y};
    // Columns of the rotated, scaled basis projected onto the canvas plane.
    Vec3 cx = q * Vec3{s.x, 0, 0};
    Vec3 cy = q * Vec3{0, s.y, 0};
    return {cx.x, cx.y, cy.x, cy.y, p.x, p.y};
}

UiAffine WorldAffine(const Transform& t) {
    if (auto* rt = AsRect(t)) rt->rect();  // local position current
    UiAffine m = UiAffine::Local(t);
    // The parent goes on the left so that the child's transform applies first: a child at 10 under
    // a parent at 100 with scale 2 lands at 120, not 110.
    for (const Transform* p = t.parent(); p; p = p->parent()) m = UiAffine::Local(*p) * m;
    return m;
}

}  // namespace wm
