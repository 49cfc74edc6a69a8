// Interface rectangles: the transform of every widget. A RectTransform places a rectangle in
// its parent's rectangle by anchors, pivot, anchored position and size delta; its rect, and the
// local position it implies, are cached and recomputed only when something they depend on
// changes.
//
// Interface space: canvas units (720 wide, CanvasHeight() tall: 1280 to 1680 with the screen's
// shape), y up, origin at the canvas's bottom-left corner. A root canvas covers
// (0, 0)..(720, CanvasHeight()) of world space, so an interface object's world position is its
// point on the canvas. Pointer input and the renderer use the top-left origin with y down:
// convert with CanvasFromTopLeft/CanvasToTopLeft.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/graphics/CanvasSize.h"

namespace wm {

inline constexpr float kUiCanvasWidth = kCanvasWidth;

// Top-left-origin, y-down canvas point (pointer input, draw lists) to interface space.
inline Vec2 CanvasFromTopLeft(Vec2 p) { return {p.x, CanvasHeight() - p.y}; }
// Interface space (y up, bottom-left origin) to the top-left-origin, y-down canvas point.
inline Vec2 CanvasToTopLeft(Vec2 p) { return {p.x, CanvasHeight() - p.y}; }

// Axis-aligned rectangle in interface units, y up: (x, y) is the bottom-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included, so a point on a shared border hits the later (upper) widget.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
};

class Graphic;
class CanvasGroup;
class ScrollRect;
class LayoutGroup;
class LayoutElement;
class Canvas;
class Button;
class SafeArea;

// The interface components on one object, looked up once and kept until the object's
// component list changes. At most one of each kind counts (the first).
struct UiParts {
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    ScrollRect* scroll = nullptr;
    LayoutGroup* layout = nullptr;
    LayoutElement* element = nullptr;
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    SafeArea* safeArea = nullptr;
};

class RectTransform : public Transform {
  public:
    // Anchors are fractions of the parent's rect (0, 0 bottom-left; 1, 1 top-right).
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    // Fraction of this rect that sits on the placement point (0.5, 0.5: its centre).
    Vec2 pivot() const { return pivot_; }
    // Pivot offset from the anchors' reference point, interface units of the parent.
    Vec2 anchoredPosition() const;
    // Size minus the anchors' span; with both anchors at one point, simply the size.
    Vec2 sizeDelta() const { return sizeDelta_; }

    void SetAnchorMin(Vec2 a);
    void SetAnchorMax(Vec2 a);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 p);
    void SetAnchoredPosition(Vec2 p);
    void SetSizeDelta(Vec2 s);
    // Sets the width (axis 0) or height (axis 1) keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Stretches between the anchors with the given insets from the parent's edges
    // (left, bottom) and (right, top), interface units.
    void SetInsets(Vec2 minInset, Vec2 maxInset);
    // Everything at once: a fixed-size rectangle at `pos` from the anchor point.
    void Place(Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size);

    // This rectangle in its own space (relative to the pivot, before scale and rotation).
    const Rect& rect() const;
    // Rect of the parent (zero-sized at the origin when the parent is not a RectTransform).
    Rect parentRect() const;
    RectTransform* parentRectTransform() const;

    // The four corners in world space (bottom-left, top-left, top-right, bottom-right).
    void GetWorldCorners(Vec2 out[4]) const;
    Vec2 WorldCenter() const;
    // World point to this rect's space; false when the transform is degenerate (scale 0).
    bool WorldToLocal(Vec2 world, Vec2& local) const;

    // Render-only scale about the rect's centre for this object and its children (a pressed
    // button shrinks); hit testing ignores it.
    float visualScale() const { return visualScale_; }
    void SetVisualScale(float s) { visualScale_ = s; }

    // Bumped whenever the rect or the implied local position changes.
    uint64_t layoutVersion() const { return layoutVersion_; }

    // The interface components on this object (cached).
    const UiParts& parts() const;

    // Brings rect and local position up to date given the parent's (already current) rect.
    // Used by the top-down walks; other code simply reads rect().
    const Rect& RefreshFrom(const Rect& parentRect) const;

  protected:
    void OnParentChanged() override;

  private:
    void Changed();  // a setting changed: recompute now and let the children follow
    void Absorb() const;
    void RefreshChildren() const;

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    mutable Vec2 anchoredPosition_;
    Vec2 sizeDelta_{100, 100};
    float visualScale_ = 1.f;

    mutable Rect rect_;
    mutable Rect seenParentRect_;
    mutable Vec2 written_;  // local x, y last written, to notice moves through Transform
    mutable bool dirty_ = true;
    mutable uint64_t layoutVersion_ = 0;

    mutable Transform* parentRaw_ = nullptr;
    mutable RectTransform* parentRT_ = nullptr;

    mutable UiParts parts_;
    mutable size_t partsCount_ = static_cast<size_t>(-1);
    mutable ObjectId partsLast_;
};

// The object's RectTransform, or null when its transform is a plain one.
inline RectTransform* AsRect(Transform& t) {
    if (typeid(t) == typeid(RectTransform)) return static_cast<RectTransform*>(&t);  // common
    return dynamic_cast<RectTransform*>(&t);
}
inline const RectTransform* AsRect(const Transform& t) { return AsRect(const_cast<Transform&>(t)); }
inline RectTransform* AsRect(GameObject& go) { return AsRect(go.transform()); }

// 2D part of an interface transform (the canvas plane; depth is ignored): p' = M p + t.
struct UiAffine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx, y' = b x + d y + ty
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    UiAffine operator*(const UiAffine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float determinant() const { return a * d - b * c; }
    // False when the transform squashes the plane (a zero scale): nothing can be hit.
    bool Invert(UiAffine& out) const;
    static UiAffine Local(const Transform& t);  // from local position, rotation and scale
    static UiAffine ScaleAbout(Vec2 center, float s) {
        return {s, 0, 0, s, center.x * (1 - s), center.y * (1 - s)};
    }
};

// World 2D transform of an interface object (product of its chain of local transforms).
UiAffine WorldAffine(const Transform& t);

}  // namespace wm
