/*
 * Keeps a weak registry of enabled canvases and lays out their trees from the root down. OnEnable
 * and OnDisable maintain the registry, ActiveRootCanvases filters and sorts it, and
 * ForceUpdateCanvases runs the layout on the result. The group check at the end walks the other
 * way, from an object up to its root.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Layout.h"

namespace wm {

namespace {
std::vector<Ref<Canvas>>& Registry() {
    // Never destroyed: a canvas of an engine owned by a static is disabled at exit, perhaps
    // after a plain static list would be gone.
    static auto* r = new std::vector<Ref<Canvas>>();
    return *r;
}

// Arrange runs after this rect is refreshed and before the children are visited, so what it
// changes on them is picked up in the same pass.
void LayoutTree(RectTransform& rt, const Rect& parentRect) {
    if (!rt.gameObject().activeSelf()) return;
    const Rect& r = rt.RefreshFrom(parentRect);
    const UiParts& parts = rt.parts();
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
    // A canvas under another RectTransform keeps the rect it was given.
    if (!rt->parentRectTransform())
        rt->Place({0, 0}, {0.5f, 0.5f}, kReferenceSize * 0.5f, kReferenceSize);
}

void Canvas::OnEnable() {
    auto& reg = Registry();
    // Removing this canvas first keeps it listed once, and dead references go in the same sweep.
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
        // The search starts at the parent, or the canvas would find itself and count as nested.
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
    LayoutTree(*rt, rt->parentRect());
}

void Canvas::ForceUpdateCanvases() {
    for (Canvas* c : ActiveRootCanvases()) c->UpdateLayout();
}

bool GroupsAllowInteraction(const Transform& t) {
    for (const Transform* p = &t; p; p = p->parent()) {
        auto* rt = AsRect(*p);
        CanvasGroup* g = rt ? rt->parts().group : p->gameObject().GetComponent<CanvasGroup>();
        // A disabled group is skipped whole, its ignoreParentGroups included. An enabled one has
        // its own interactable tested before it can end the walk.
        if (!g || !g->enabled()) continue;
        if (!g->interactable) return false;
        if (g->ignoreParentGroups) break;
    }
    return true;
}

}  // namespace wm
