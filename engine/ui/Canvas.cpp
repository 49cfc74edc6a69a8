/*
 * Keeps the list of enabled canvases and lays each tree out from the root's full-screen rect down
 * to the deepest child. FitToViewport writes the window's shape into the shared canvas height and
 * insets, which UpdateLayout and SafeArea::Apply read later, so it has to run before the layout
 * pass that should show the change. ActiveRootCanvases fixes the order in which canvases are
 * visited.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/graphics/RenderTypes.h"
#include "engine/ui/Layout.h"

namespace wm {

namespace {
std::vector<Ref<Canvas>>& Registry() {
    // Never destroyed: a canvas of an engine owned by a static is disabled at exit, perhaps
    // after a plain static list would be gone.
    static auto* r = new std::vector<Ref<Canvas>>();
    return *r;
}

// The order matters: the safe area rewrites this object's anchors and insets, RefreshFrom resolves
// them against the parent, and only then can the layout group arrange children inside the finished
// rect. An inactive object is skipped with everything below it.
void LayoutTree(RectTransform& rt, const Rect& parentRect) {
    if (!rt.gameObject().activeSelf()) return;
    const UiParts& parts = rt.parts();
    if (parts.safeArea && parts.safeArea->enabled()) parts.safeArea->Apply();
    const Rect& r = rt.RefreshFrom(parentRect);
    if (parts.layout && parts.layout->enabled()) parts.layout->Arrange();
    Rect mine = r;  // Arrange may not change our own rect, but keep a copy for the children
    for (Transform* c : rt.children())
        if (auto* rc = AsRect(*c)) LayoutTree(*rc, mine);
}
}  // namespace

void Canvas::SetScaleFactor(float f) {
    if (!std::isfinite(f) || f <= 0) {
        Debug::LogErrorf("canvas '{}': scale factor {} refused", name(), f);
        return;
    }
    scaleFactor_ = f;
}

// The divisor cannot be zero: it starts at 1 and SetScaleFactor takes only finite positive values.
Vec2 Canvas::ScreenToCanvas(Vec2 s) const { return s / scaleFactor_; }

Vec2 Canvas::WorldToScreenPoint(const Camera* /*cam*/, Vec3 world) const {
    return CanvasToScreen({world.x, world.y});
}

void Canvas::Awake() {
    RectTransform* rt = rectTransform();
    if (!rt) {
        Debug::LogErrorf("canvas '{}' needs a RectTransform", name());
        return;
    }
    if (!rt->parentRectTransform())
        rt->Place({0, 0}, {0.5f, 0.5f}, ScreenSize() * 0.5f, ScreenSize());
}

void Canvas::OnEnable() {
    auto& reg = Registry();
    // Removes dead handles and any earlier entry of this canvas, so it is listed once and enabling
    // it again moves it to the end.
    std::erase_if(reg, [this](const Ref<Canvas>& c) { return !c || c.Get() == this; });
    reg.push_back(this);
}

void Canvas::OnDisable() {
    std::erase_if(Registry(), [this](const Ref<Canvas>& c) { return !c || c.Get() == this; });
}

std::vector<Canvas*> Canvas::ActiveRootCanvases() {
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& ref : Registry()) {
        Canvas* c = ref.Get();
        if (!c || !c->isActiveAndEnabled() || !c->rectTransform()) continue;
        Transform* p = c->transform().parent();
        if (p && p->gameObject().GetComponentInParent<Canvas>()) continue;  // nested
        out.push_back(c);
    }
    // Stable, so canvases of equal order stay in the order they were enabled, the earliest
    // counting as topmost.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    return out;
}

void Canvas::UpdateLayout() {
    RectTransform* rt = rectTransform();
    if (!rt || !gameObject().activeInHierarchy()) return;
    // The screen's shape may have changed since: a root canvas always covers all of it.
    if (!rt->parentRectTransform())
        rt->Place({0, 0}, {0.5f, 0.5f}, ScreenSize() * 0.5f, ScreenSize());
    LayoutTree(*rt, rt->parentRect());
}

void Canvas::ForceUpdateCanvases() {
    for (Canvas* c : ActiveRootCanvases()) c->UpdateLayout();
}

void Canvas::FitToViewport(const Viewport& vp) {
    SetCanvasHeight(vp.uiHeight);
    float perUnit = vp.canvasW > 0 ? static_cast<float>(vp.canvasW) / kCanvasWidth : 1.f;
    if (vp.safeTop >= 0 || vp.safeBottom >= 0) {
        // A bar above or below the canvas already keeps the picture off that part.
        float barTop = static_cast<float>(vp.canvasY);
        float barBottom = static_cast<float>(vp.height - vp.canvasY - vp.canvasH);
        // With 2 pixels per unit, a 100 pixel inset behind a 40 pixel bar leaves (100 - 40) / 2 =
        // 30 units; a bar larger than the inset leaves 0.
        auto inset = [&](float px, float bar) { return std::max(0.f, px - bar) / perUnit; };
        SetCanvasSafeArea(vp.safeTop >= 0 ? inset(vp.safeTop, barTop) : 0.f,
                          vp.safeBottom >= 0 ? inset(vp.safeBottom, barBottom) : 0.f);
    }
    for (Canvas* c : ActiveRootCanvases()) c->SetScaleFactor(perUnit);
}

void SafeArea::Apply() {
    RectTransform* rt = AsRect(transform());
    if (!rt) return;
    SafeInsets now = CanvasSafeArea();
    // The anchors are compared too, so a rect whose anchors were changed elsewhere is set again
    // even when the insets are the same.
    if (now == applied_ && mode == appliedMode_ && rt->anchorMin() == Vec2{0, 0} &&
        rt->anchorMax() == Vec2{1, 1})
        return;
    applied_ = now;
    appliedMode_ = mode;
    // Bleed flips the sign: a bottom inset of 30 becomes -30, which moves that edge 30 units
    // beyond the parent's.
    float sign = mode == Mode::Inside ? 1.f : -1.f;
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetInsets({0, sign * now.bottom}, {0, sign * now.top});
}

bool GroupsAllowInteraction(const Transform& t) {
    for (const Transform* p = &t; p; p = p->parent()) {
        auto* rt = AsRect(*p);
        CanvasGroup* g = rt ? rt->parts().group : p->gameObject().GetComponent<CanvasGroup>();
        if (!g || !g->enabled()) continue;
        if (!g->interactable) return false;
        // Tested after the group's own switch, so a group that ignores its parents can still
        // refuse input itself.
        if (g->ignoreParentGroups) break;
    }
    return true;
}

}  // namespace wm
