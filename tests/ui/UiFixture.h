// A headless engine with an event system and one canvas, plus helpers to build widgets and
// to press, move and release the pointer in top-left canvas units.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"

namespace wm::test {

// Each axis is compared on its own, and a gap of exactly eps still passes. A NaN coordinate fails,
// because comparisons with it are false.
inline ::testing::AssertionResult Near(Vec2 a, Vec2 b, float eps = 1e-3f) {
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

class UiTest : public ::testing::Test {
  public:
    // The engine and event system are members, so they are ready before this body makes the
    // canvas. Clearing the log first means a later search finds only messages logged since this
    // fixture was built.
    UiTest() {
        Debug::SetEcho(false);
        Debug::Clear();
        canvasGo = &Node("Canvas");
        canvas = &canvasGo->AddComponent<Canvas>();
    }

    GameObject& Node(std::string name, Transform* parent = nullptr) {
        return engine.activeScene().CreateGameObject<RectTransform>(std::move(name), parent);
    }
    GameObject& Node(std::string name, GameObject& parent) {
        return Node(std::move(name), &parent.transform());
    }
    GameObject& Node(std::string name, GameObject* parent) {
        return Node(std::move(name), parent ? &parent->transform() : nullptr);
    }
    // The object must have a RectTransform, as those made by Node do.
    static RectTransform& R(GameObject& go) { return *AsRect(go); }

    // A box of `size` centred at `centre` (top-left canvas units) on the canvas, with an
    // image that takes hits.
    GameObject& Box(std::string name, Vec2 centre, Vec2 size, GameObject* parent = nullptr) {
        GameObject& go = Node(std::move(name), parent ? parent : canvasGo);
        RectTransform& rt = R(go);
        // Without a parent the box hangs from the canvas and its centre is converted from top-left
        // units. With one, the centre is an offset whose y grows upwards, so {0, -100} lies 100
        // below the parent's centre.
        if (!parent) {
            rt.Place({0, 0}, {0.5f, 0.5f}, CanvasFromTopLeft(centre), size);
        } else {
            rt.Place({0.5f, 0.5f}, {0.5f, 0.5f}, centre, size);  // offset from parent centre
        }
        go.AddComponent<Image>();
        return go;
    }
    Button& ButtonAt(const std::string& name, Vec2 centre, Vec2 size,
                     GameObject* parent = nullptr) {
        GameObject& go = Box(name, centre, size, parent);
        Button& b = go.AddComponent<Button>();
        // The name is captured by value because the handler outlives this call. Buttons share one
        // list, so a test can check the order of clicks across them.
        b.onClick.Subscribe([this, name] { clicks.push_back(name); });
        return b;
    }

    // Through the game's queue, drained as the start of a frame drains it (without the frame,
    // so no time passes between a press and its release).
    void Pointer(PointerKind kind, float x, float y, int id = 0) {
        events.QueuePointer(kind, x, y, id);
        events.BeginFrame();
    }
    void Down(float x, float y, int id = 0) { Pointer(PointerKind::Down, x, y, id); }
    void Move(float x, float y, int id = 0) { Pointer(PointerKind::Move, x, y, id); }
    void Up(float x, float y, int id = 0) { Pointer(PointerKind::Up, x, y, id); }
    void Tap(float x, float y) {
        Down(x, y);
        Up(x, y);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.f / 60.f);
    }

    // The engine must stay declared before the event system, which takes a reference to it when
    // built and is destroyed before it.
    Engine engine;
    EventSystem events{engine};
    GameObject* canvasGo = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
};

// Records the pointer events it receives, as "Name.Event".
struct EventLog : Behaviour,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler {
    std::vector<std::string>* log = nullptr;
    // Copies of the events, so a test can look at them after dispatch has ended.
    std::vector<PointerEventData> seen;
    void Note(const char* what, PointerEventData& e) {
        seen.push_back(e);
        // Without a log the event is still kept in `seen`. Recorders that point at the same list
        // show the order of events across widgets.
        if (log) log->push_back(name() + "." + what);
    }
    void OnPointerDown(PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(PointerEventData& e) override { Note("click", e); }
    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnDrag(PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }
};

}  // namespace wm::test
