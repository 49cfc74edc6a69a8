// The event system: turns pointer input into widget events. It finds the topmost widget
// under the pointer (draw order: later siblings above earlier ones, children above their
// parent, higher canvas sorting orders above lower ones), honouring inactive objects,
// raycastTarget, input-blocking groups, rotation and scale, and scroll views' clipping. It
// delivers press, potential drag, begin drag, drag, end drag, release and click to the
// handler interfaces of engine/ui/PointerEvents.h, and enter/exit while a pointer is down.
//
// Rules: the press goes to the first object from the hit upwards with a down handler (or,
// failing that, a click handler); the drag goes to the first with a drag handler and stays
// with it even when the pointer leaves it; a press becomes a drag once it moves dragThreshold
// units from where it began, and then the press is released (its up handler runs) and no
// click follows; a click is a release over the object that took the press, without a drag.
//
// Input comes from the window layer or the headless driver in top-left-origin canvas units
// (720 x CanvasHeight(), y down), queued and processed at the start of the next frame, or
// dispatched at once. Main thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace wm {

class Graphic;
class Canvas;
class Button;

// One widget under a point.
struct RaycastHit {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
};

class EventSystem : public EngineSystem {
  public:
    // Adds itself to `engine`'s systems and becomes Current(); must not outlive the engine.
    explicit EventSystem(Engine& engine);
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The most recently created live event system, or null.
    static EventSystem* Current();

    // Interface units a press must move before it becomes a drag.
    float dragThreshold = 10.f;

    // Queues pointer input at (x, y) in top-left-origin canvas units (y down); processed in
    // order at the start of the next frame. A Move for a pointer that is not down is ignored;
    // an Up at a new position moves the pointer there first.
    // The one way in for the window, the driver and the tests alike.
    void QueuePointer(PointerKind kind, float x, float y, int pointerId = 0);
    size_t queuedCount() const { return queue_.size(); }

    // Every raycast target under `p` (interface space, y up), topmost first.
    std::vector<RaycastHit> RaycastAll(Vec2 p) const;
    // The topmost one, or null.
    GameObject* RaycastTop(Vec2 p) const;

    // The first active, interactable button named `name` (topmost canvas first, then
    // hierarchy order), or null.
    Button* FindButton(std::string_view name) const;
    // Queues a press and release at the centre of that button (of several with the name, the
    // first a finger can reach), processed at the next frame like real input. Returns an
    // error text, empty on success: no such button, not interactable, off screen, or covered
    // by another widget (named, with its path).
    std::string Tap(std::string_view name);

    // The state of a pointer that is down (null when it is up).
    const PointerEventData* pointer(int pointerId) const;

    void BeginFrame() override;
    void EndFrame() override;
    void BeforeSceneUnload() override;

  private:
    struct PointerState {
        PointerEventData data;
        bool down = false;
        std::vector<Ref<GameObject>> hovered;  // the hit and its ancestors
    };
    struct Queued {
        PointerKind kind;
        Vec2 point;  // interface space
        int id;
    };

    void Process(PointerKind kind, Vec2 p, int id);
    void Press(PointerState& s, Vec2 p);
    void Move(PointerState& s, Vec2 p);
    void Release(PointerState& s, Vec2 p);
    void UpdateHover(PointerState& s, GameObject* hit);
    bool IsQueued(int pointerId) const;

    Engine& engine_;
    std::vector<Queued> queue_;
    std::map<int, PointerState> pointers_;
};

// "Canvas/Shop/Cell 3": the object's path from its top-level ancestor, for messages.
std::string HierarchyPath(const GameObject& go);

}  // namespace wm
