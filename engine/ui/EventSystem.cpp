/*
 * Pointer input waits in a queue until BeginFrame, which refreshes the layout and passes each
 * entry through Process to Press, Move or Release. Those find the widget under the point with a
 * Walker, look upwards from it for handlers, and keep what they found in a PointerState per
 * pointer id, so a release knows what was pressed and dragged. Handlers may destroy objects at any
 * point, so targets are held as Ref and resolved again before use. Tap joins the same path by
 * queueing a press and a release.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"

namespace wm {

namespace {
// Set by the newest constructor and cleared only by the destructor of the system it points to, so
// destroying an older system leaves the newer one current.
EventSystem* g_current = nullptr;

// Behaviours on `go` that implement I and may receive events now.
template <class I>
std::vector<I*> HandlersOn(const GameObject& go) {
    std::vector<I*> out;
    for (const auto& c : go.components()) {
        auto* h = dynamic_cast<I*>(c.get());
        if (!h) continue;
        // The handler interfaces carry no enabled state, so it is read by casting the same
        // component to Behaviour; a component that is not a Behaviour is passed over.
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && b->isActiveAndEnabled()) out.push_back(h);
    }
    return out;
}

// The first object from `from` upwards with a live handler of I.
template <class I>
GameObject* FindHandler(GameObject* from) {
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent())
        if (!HandlersOn<I>(t->gameObject()).empty()) return &t->gameObject();
    return nullptr;
}

// Calls `fn` on every handler of I on `go`; a handler that throws is logged and the rest
// still run. Handlers may hide or destroy anything (a scene load outside a frame frees the
// whole scene), so each one is looked up again by handle before its call. True when `go` had
// a handler.
template <class I, class F>
bool Execute(const Ref<GameObject>& target, PointerEventData& e, const char* where, F fn) {
    GameObject* go = target.Get();
    if (!go) return false;
    // The list is fixed before the first call, so a handler added during the event does not
    // receive it. The result is true even if every listed handler was gone by its turn.
    std::vector<Ref<Behaviour>> handlers;
    for (I* h : HandlersOn<I>(*go)) handlers.emplace_back(dynamic_cast<Behaviour*>(h));
    for (const Ref<Behaviour>& ref : handlers) {
        Behaviour* b = ref.Get();
        if (!b || !b->isActiveAndEnabled()) continue;  // an earlier handler hid or freed it
        I* h = dynamic_cast<I*>(b);
        Guarded(where, b, [&] { fn(*h, e); });
    }
    return !handlers.empty();
}

// Delivers to one object only, the nearest with a live handler; ancestors above it are not called.
// The returned handle is empty when none was found.
template <class I, class F>
Ref<GameObject> ExecuteHierarchy(GameObject* from, PointerEventData& e, const char* where, F fn) {
    Ref<GameObject> h = FindHandler<I>(from);
    if (h) Execute<I>(h, e, where, fn);
    return h;
}

// Collects the raycast targets under one point in draw order, a parent before its children and
// earlier siblings before later ones, so the last hit is the topmost. The transform is accumulated
// on the way down, and the point is taken back into each widget's local space by the inverse,
// which is how rotation and scale are honoured.
struct Walker {
    Vec2 p;
    Canvas* canvas;
    std::vector<RaycastHit>* hits;

    void Walk(RectTransform& rt, const UiAffine& parentW, const Rect& parentRect) {
        if (!rt.gameObject().activeSelf()) return;
        const Rect& r = rt.RefreshFrom(parentRect);
        UiAffine w = parentW * UiAffine::Local(rt);
        const UiParts& parts = rt.parts();
        // Leaves before the widget's own graphic is tested and before its children, so a group
        // further down cannot turn hits back on.
        if (parts.group && parts.group->enabled() && !parts.group->blocksRaycasts) return;
        UiAffine inv;
        Graphic* g = parts.graphic;
        ScrollRect* s = parts.scroll;
        bool clips = s && s->enabled() && s->clipContent;
        // The inverse is computed only when a graphic or a clip needs it. A transform without one,
        // such as a scale of zero, can take no hit.
        bool invertible = ((g && g->raycastTarget) || clips) && w.Invert(inv);
        if (g && g->raycastTarget && g->enabled() && invertible && g->Raycast(inv.Apply(p), r))
            hits->push_back({&rt.gameObject(), g, canvas});
        // Clipping applies to the children only; the scroll view's own graphic was tested above.
        // When the view is another rect, the point must lie inside that rect or the whole subtree
        // is skipped.
        if (clips) {
            RectTransform* view = s->viewRect();
            if (view == &rt) {
                if (!invertible || !r.Contains(inv.Apply(p))) return;
            } else if (view) {
                Vec2 l;
                if (!view->WorldToLocal(p, l) || !view->rect().Contains(l)) return;
            }
        }
        Rect mine = r;
        for (Transform* c : rt.children())
            if (auto* rc = AsRect(*c)) Walk(*rc, w, mine);
    }
};

// Active buttons named `name` under `t`, in hierarchy order; notes inert ones.
void FindButtonsIn(Transform& t, std::string_view name, std::vector<Button*>& out, bool& sawInert) {
    if (!t.gameObject().activeSelf()) return;
    auto* rt = AsRect(t);
    Button* b = rt ? rt->parts().button : t.gameObject().GetComponent<Button>();
    if (b && t.gameObject().name() == name) {
        if (b->IsInteractable())
            out.push_back(b);
        else
            sawInert = true;
    }
    for (Transform* c : t.children()) FindButtonsIn(*c, name, out, sawInert);
}

std::vector<Button*> FindButtons(std::string_view name, bool& sawInert) {
    std::vector<Button*> out;
    for (Canvas* c : Canvas::ActiveRootCanvases())
        FindButtonsIn(c->transform(), name, out, sawInert);
    return out;
}
}  // namespace

std::string HierarchyPath(const GameObject& go) {
    std::string path = go.name();
    for (Transform* t = go.transform().parent(); t; t = t->parent())
        path = std::string(t->gameObject().name()).append("/").append(path);
    return path;
}

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
    engine_.AddSystem(this);
    g_current = this;
}

EventSystem::~EventSystem() {
    engine_.RemoveSystem(this);
    if (g_current == this) g_current = nullptr;
}

EventSystem* EventSystem::Current() { return g_current; }

void EventSystem::QueuePointer(PointerKind kind, float x, float y, int pointerId) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        Debug::LogError("pointer input with a non-finite position ignored");
        return;
    }
    queue_.push_back({kind, CanvasFromTopLeft({x, y}), pointerId});
}

void EventSystem::BeginFrame() {
    if (queue_.empty()) return;
    Canvas::ForceUpdateCanvases();
    std::vector<Queued> q;
    // Swapping also keeps the loop valid: a handler that queues input grows queue_, not the vector
    // being walked.
    q.swap(queue_);  // input queued by handlers waits for the next frame
    for (const Queued& e : q) Process(e.kind, e.point, e.id);
}

void EventSystem::EndFrame() { Canvas::ForceUpdateCanvases(); }

// Clearing the lists means no exit events are sent later for these objects. The pointers stay
// down, so their release is still processed.
void EventSystem::BeforeSceneUnload() {
    // The scene's widgets go away; a finger still down just stops reaching anything.
    for (auto& [id, s] : pointers_) s.hovered.clear();
}

bool EventSystem::IsQueued(int pointerId) const {
    return std::any_of(queue_.begin(), queue_.end(),
                       [&](const Queued& q) { return q.id == pointerId; });
}

// The entry outlives the release because it holds the click time and count, so the down flag
// decides what is returned. Map nodes do not move, so other pointers being added leave the address
// valid.
const PointerEventData* EventSystem::pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.down ? &it->second.data : nullptr;
}

std::vector<RaycastHit> EventSystem::RaycastAll(Vec2 p) const {
    std::vector<RaycastHit> out;
    for (Canvas* c : Canvas::ActiveRootCanvases()) {
        std::vector<RaycastHit> hits;
        Walker w{p, c, &hits};
        RectTransform* rt = c->rectTransform();
        w.Walk(*rt, UiAffine{}, rt->parentRect());
        // The walk yields the lowest widget first, so each canvas's hits are appended in reverse.
        out.insert(out.end(), hits.rbegin(), hits.rend());
    }
    return out;
}

GameObject* EventSystem::RaycastTop(Vec2 p) const {
    // Canvases come topmost first; within one the last hit of the walk is on top.
    for (Canvas* c : Canvas::ActiveRootCanvases()) {
        std::vector<RaycastHit> hits;
        Walker w{p, c, &hits};
        RectTransform* rt = c->rectTransform();
        w.Walk(*rt, UiAffine{}, rt->parentRect());
        if (!hits.empty()) return hits.back().gameObject;
    }
    return nullptr;
}

void EventSystem::Process(PointerKind kind, Vec2 p, int id) {
    // Creates the state on first use. Move and Up for a pointer that is not down fall through
    // without effect.
    PointerState& s = pointers_[id];
    s.data.pointerId = id;
    switch (kind) {
        case PointerKind::Down:
            if (s.down) Release(s, s.data.position);  // a lost release: lift the finger first
            Press(s, p);
            break;
        case PointerKind::Move:
            if (s.down) Move(s, p);
            break;
        case PointerKind::Up:
            if (s.down) Release(s, p);
            break;
    }
}

// Compares the old and new chains from the hit up to its root. Moving from one cell to its sibling
// in a panel sends an exit to the first cell and an enter to the second, while the panel, present
// in both, gets neither. Exits run from the innermost object outwards, enters from the outermost
// inwards.
void EventSystem::UpdateHover(PointerState& s, GameObject* hit) {
    std::vector<Ref<GameObject>> now;
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        now.emplace_back(&t->gameObject());
    auto contains = [](const std::vector<Ref<GameObject>>& v, const Ref<GameObject>& g) {
        return std::find(v.begin(), v.end(), g) != v.end();
    };
    std::vector<Ref<GameObject>> before = std::move(s.hovered);
    // Stored before any handler runs, and the loops use local copies, so a handler that causes
    // hovered to be cleared does not disturb them.
    s.hovered = now;
    for (const Ref<GameObject>& g : before)
        if (!contains(now, g))
            Execute<IPointerExitHandler>(
                g, s.data, "OnPointerExit",
                [](IPointerExitHandler& h, auto& e) { h.OnPointerExit(e); });
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (!contains(before, *it))
            Execute<IPointerEnterHandler>(
                *it, s.data, "OnPointerEnter",
                [](IPointerEnterHandler& h, auto& e) { h.OnPointerEnter(e); });
}

void EventSystem::Press(PointerState& s, Vec2 p) {
    PointerEventData& e = s.data;
    int id = e.pointerId;
    // The click time and count survive the reset, because Release needs them to recognise quick
    // repeated clicks.
    float clickTime = e.clickTime;
    int clickCount = e.clickCount;
    e = PointerEventData{};
    e.pointerId = id;
    e.clickTime = clickTime;
    e.clickCount = clickCount;
    e.position = e.pressPosition = p;
    e.eligibleForClick = true;
    s.down = true;

    Ref<GameObject> hit = RaycastTop(p);
    e.pointerEnter = hit;
    e.rawPointerPress = hit;
    UpdateHover(s, hit.Get());

    Ref<GameObject> press = ExecuteHierarchy<IPointerDownHandler>(
        hit.Get(), e, "OnPointerDown",
        [](IPointerDownHandler& h, auto& ev) { h.OnPointerDown(ev); });
    if (!press) press = FindHandler<IPointerClickHandler>(hit.Get());
    e.pointerPress = press;
    // Looked up separately from the press, so a press on a button inside a scrolling list can have
    // the button as pointerPress and the list as pointerDrag until the movement decides.
    Ref<GameObject> drag = FindHandler<IDragHandler>(hit.Get());
    e.pointerDrag = drag;
    Execute<IInitializePotentialDragHandler>(
        drag, e, "OnInitializePotentialDrag",
        [](IInitializePotentialDragHandler& h, auto& ev) { h.OnInitializePotentialDrag(ev); });
}

void EventSystem::Move(PointerState& s, Vec2 p) {
    PointerEventData& e = s.data;
    e.delta = p - e.position;
    if (e.delta == Vec2{}) return;
    e.position = p;
    GameObject* hit = RaycastTop(p);
    e.pointerEnter = hit;
    UpdateHover(s, hit);

    // Without a drag target no drag starts, so the press stays eligible for a click however far
    // the pointer wanders, if it is released over the same target.
    if (!e.pointerDrag) return;
    if (!e.dragging) {
        float moved = (p - e.pressPosition).magnitude();
        // With a threshold of 10, a press at (100, 100) moved to (106, 108) has gone exactly 10
        // units and starts the drag. With useDragThreshold off, the first movement does.
        if (e.useDragThreshold && moved < dragThreshold) return;
        e.dragging = true;
        e.eligibleForClick = false;
        Ref<GameObject> drag = e.pointerDrag;
        Execute<IBeginDragHandler>(drag, e, "OnBeginDrag",
                                   [](IBeginDragHandler& h, auto& ev) { h.OnBeginDrag(ev); });
    }
    if (e.pointerPress && e.pointerPress != e.pointerDrag) {
        // The drag took over: the pressed widget lets go and will not be clicked.
        Ref<GameObject> press = e.pointerPress;
        // Cleared before the handler runs, so Release will not send a second OnPointerUp. When
        // press and drag are the same object this is skipped, and its up event comes with the
        // release.
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
        Execute<IPointerUpHandler>(press, e, "OnPointerUp",
                                   [](IPointerUpHandler& h, auto& ev) { h.OnPointerUp(ev); });
    }
    // Read again here, since the handlers above receive the event by reference and may have
    // changed or destroyed the target.
    Ref<GameObject> drag = e.pointerDrag;
    Execute<IDragHandler>(drag, e, "OnDrag", [](IDragHandler& h, auto& ev) { h.OnDrag(ev); });
}

void EventSystem::Release(PointerState& s, Vec2 p) {
    PointerEventData& e = s.data;
    // Running the move first lets a release far from the last position still cross the drag
    // threshold, which cancels the click.
    if (!(p == e.position)) Move(s, p);
    e.delta = {};
    Ref<GameObject> press = e.pointerPress;
    Execute<IPointerUpHandler>(press, e, "OnPointerUp",
                               [](IPointerUpHandler& h, auto& ev) { h.OnPointerUp(ev); });
    // Searched after OnPointerUp, so a widget hidden by its up handler is not clicked. An object
    // that took the press with only a down handler never matches, as the search accepts click
    // handlers alone.
    Ref<GameObject> clickTarget = FindHandler<IPointerClickHandler>(RaycastTop(p));
    if (press && press == clickTarget && e.eligibleForClick) {
        float now = engine_.clock().unscaledTime();
        // A click at 5.2 s after one at 5.0 s counts as 2; the next at 5.6 s is 0.4 s later and
        // starts again at 1.
        e.clickCount = (now - e.clickTime < 0.3f) ? e.clickCount + 1 : 1;
        e.clickTime = now;
        Execute<IPointerClickHandler>(
            press, e, "OnPointerClick",
            [](IPointerClickHandler& h, auto& ev) { h.OnPointerClick(ev); });
    }
    if (e.dragging) {
        Ref<GameObject> drag = e.pointerDrag;
        Execute<IEndDragHandler>(drag, e, "OnEndDrag",
                                 [](IEndDragHandler& h, auto& ev) { h.OnEndDrag(ev); });
    }
    // Reset only after the end-drag handlers, which can still read the press and drag state from
    // the event.
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
    e.pointerDrag = nullptr;
    e.dragging = false;
    e.eligibleForClick = false;
    s.down = false;
    UpdateHover(s, nullptr);  // a lifted finger leaves everything
}

Button* EventSystem::FindButton(std::string_view name) const {
    bool inert = false;
    auto all = FindButtons(name, inert);
    return all.empty() ? nullptr : all.front();
}

std::string EventSystem::Tap(std::string_view name) {
    // Brings the rects up to date first, because the centre and the cover test below depend on
    // them.
    Canvas::ForceUpdateCanvases();
    bool inert = false;
    auto all = FindButtons(name, inert);
    if (all.empty()) {
        return inert ? fmt::format("button '{}' is not interactable", name)
                     : fmt::format("no active button named '{}'", name);
    }
    // Of several with that name, the first one a finger can reach is tapped.
    std::string firstError;
    for (Button* b : all) {
        auto* rt = AsRect(b->transform());
        if (!rt) continue;
        Vec2 c = rt->WorldCenter();
        Vec2 tl = CanvasToTopLeft(c);
        std::string err;
        GameObject* top = nullptr;
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || c.x < 0 || c.y < 0 ||
            c.x > kUiCanvasWidth || c.y > CanvasHeight())
            err = fmt::format("button '{}' is off screen (centre at {:.0f}, {:.0f})", name, tl.x,
                              tl.y);
        else if (top = RaycastTop(c); FindHandler<IPointerClickHandler>(top) != &b->gameObject())
            err = top ? fmt::format("button '{}' is covered by '{}' at ({:.0f}, {:.0f})", name,
                                    HierarchyPath(*top), tl.x, tl.y)
                      : fmt::format("nothing takes a press at the centre of '{}' ({:.0f}, {:.0f})",
                                    name, tl.x, tl.y);
        if (!err.empty()) {
            if (firstError.empty()) firstError = err;
            continue;
        }
        // Queued, so the click runs inside the next frame like a real one (a handler that
        // reloads the scene then does so at the frame's end, not under our feet).
        int id = 0;
        while (pointer(id) || IsQueued(id)) ++id;  // a finger that is not in use
        // Pushed directly because the centre is already in interface space; QueuePointer would
        // convert it from top-left coordinates.
        queue_.push_back({PointerKind::Down, c, id});
        queue_.push_back({PointerKind::Up, c, id});
        return "";
    }
    return firstError.empty() ? fmt::format("button '{}' has no RectTransform", name) : firstError;
}

}  // namespace wm
