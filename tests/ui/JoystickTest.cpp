/*
 * Drives an on-screen stick with pointer events and checks its input, its direction and where the
 * knob ends up. The fixture builds a control area holding a ring and a knob, and attaches a stick
 * subclass that logs the arguments of each input call. Tests that press the stick call Start()
 * first so that it has activated, then press, drag and release at offsets from the ring's centre.
 * Dividing an offset by the ring's radius of 140 gives the raw input, before dead zone, clamping,
 * axis choice or snapping.
 */
#include "tests/ui/UiFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

// Records what the hook sees, and where the knob is at that moment.
struct HookedStick : Joystick {
    struct Call {
        float magnitude;
        Vec2 normalised, radius, knobBefore;
        bool camNull;
    };
    std::vector<Call> calls;
    // Logs before calling the base class, so knobBefore cannot be affected by anything the base
    // call does. The same values are passed on, so normal input handling still takes place.
    void HandleInput(float magnitude, Vec2 normalised, Vec2 radius, Camera* cam) override {
        calls.push_back(
            {magnitude, normalised, radius, handle->anchoredPosition(), cam == nullptr});
        Joystick::HandleInput(magnitude, normalised, radius, cam);
    }
};

class JoystickTest : public UiTest {
  protected:
    // The power control fills the lower half; its ring (radius 140) sits at (360, 1000).
    JoystickTest() {
        GameObject& area = Box("Power", {360, 960}, {720, 640});
        GameObject& ring = Node("Ring", area);
        AsRect(ring)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {280, 280});
        GameObject& knob = Node("Knob", ring);
        // The knob starts off centre with corner anchors, so the activation test can tell that it
        // was really moved to the middle.
        AsRect(knob)->Place({0, 0}, {0, 0}, {5, 5}, {80, 80});
        stick = &area.AddComponent<HookedStick>();
        stick->background = AsRect(ring);
        stick->handle = AsRect(knob);
    }
    // Running one frame activates the stick. Settings that activation is expected to correct must
    // be assigned before this call.
    void Start() { Frames(1); }
    Vec2 Knob() const { return stick->handle->anchoredPosition(); }
    // Press at an offset from the ring's centre (interface units, y up).
    void PressAt(Vec2 off) { Down(360 + off.x, 1000 - off.y); }
    // Offsets are y up but pointer coordinates are y down, hence the subtraction: {70, -35} lands
    // at (430, 1035).
    void DragTo(Vec2 off) { Move(360 + off.x, 1000 - off.y); }
    void ReleaseAt(Vec2 off) { Up(360 + off.x, 1000 - off.y); }

    HookedStick* stick = nullptr;
};

TEST_F(JoystickTest, FirstActivationCentresAndMakesSettingsNonNegative) {
    stick->handleRange = -2;
    stick->deadZone = -0.25f;
    // With a corner pivot the ring's centre would lie 140 units right of and above its position,
    // so activation has to restore the middle pivot.
    stick->background->SetPivot({0, 0});
    Start();
    EXPECT_FLOAT_EQ(stick->handleRange, 2);
    EXPECT_FLOAT_EQ(stick->deadZone, 0.25f);
    EXPECT_EQ(stick->background->pivot(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(stick->handle->anchorMin(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(stick->handle->anchorMax(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(stick->handle->pivot(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(Knob(), (Vec2{0, 0}));
    // With the pivot centred the ring's centre is its position: (360, 1000) top-left.
    EXPECT_TRUE(Near(stick->background->WorldCenter(), CanvasFromTopLeft({360, 1000})));
}

TEST_F(JoystickTest, InputIsClampedWithDeadZoneAndAxisOptions) {
    Start();
    struct Case {
        const char* what;
        AxisOptions axis;
        float deadZone, range;
        Vec2 offset;  // from the ring's centre, y up
        // The knob offset is input x 140 x range: for the far outside case -0.8 x 140 = -112 and
        // -0.6 x 140 = -84.
        Vec2 input, knob;
    } cases[] = {
        {"inside the ring", AxisOptions::Both, 0, 1, {70, -35}, {0.5f, -0.25f}, {70, -35}},
        {"far outside: unit length",
         AxisOptions::Both,
         0,
         1,
         {-300, -225},
         {-0.8f, -0.6f},
         {-112, -84}},
        {"handle range scales the knob", AxisOptions::Both, 0, 0.5f, {140, 0}, {1, 0}, {70, 0}},
        {"at the centre", AxisOptions::Both, 0, 1, {0, 0}, {0, 0}, {0, 0}},
        {"within the dead zone", AxisOptions::Both, 0.3f, 1, {28, 28}, {0, 0}, {0, 0}},
        {"just past the dead zone", AxisOptions::Both, 0.3f, 1, {42, 14}, {0.3f, 0.1f}, {42, 14}},
        {"horizontal only", AxisOptions::Horizontal, 0, 1, {70, 100}, {0.5f, 0}, {70, 0}},
        {"vertical only, clamped", AxisOptions::Vertical, 0, 1, {70, -200}, {0, -1}, {0, -140}},
    };
    // An unused axis is dropped before the length is clamped: {70, -200} gives y = -1, where
    // clamping first would leave about -0.94. The dead zone is compared with the length and does
    // not rescale what passes: {42, 14} has length 0.316, just over 0.3, and stays {0.3, 0.1}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stick->axisOptions = c.axis;
        stick->deadZone = c.deadZone;
        stick->handleRange = c.range;
        PressAt(c.offset);
        EXPECT_TRUE(Near(stick->input(), c.input));
        EXPECT_TRUE(Near(stick->Direction(), c.input));
        EXPECT_TRUE(Near(Knob(), c.knob, 1e-2f));
        EXPECT_LE(stick->input().magnitude(), 1.f + 1e-5f);
        // Releasing must zero both input and knob exactly, which also lets the next case start
        // from rest.
        ReleaseAt(c.offset);
        EXPECT_EQ(stick->input(), (Vec2{0, 0}));
        EXPECT_EQ(Knob(), (Vec2{0, 0}));
    }
}

TEST_F(JoystickTest, HookRunsBeforeTheKnobMoves) {
    Start();
    PressAt({70, 0});
    DragTo({0, 140});
    DragTo({-300, 0});
    // The press itself counts as the first input, before any move. The assertion stops the test
    // here if a call is absent, since the lines below index into the list.
    ASSERT_EQ(stick->calls.size(), 3u);
    // Each call sees the knob where the previous event left it.
    EXPECT_TRUE(Near(stick->calls[0].knobBefore, {0, 0}));
    EXPECT_TRUE(Near(stick->calls[1].knobBefore, {70, 0}));
    EXPECT_TRUE(Near(stick->calls[2].knobBefore, {0, 140}));
    // Raw values go to the hook: length before clamping, direction, radius, no camera.
    EXPECT_NEAR(stick->calls[2].magnitude, 300.f / 140.f, 1e-4f);
    EXPECT_TRUE(Near(stick->calls[2].normalised, {-1, 0}));
    EXPECT_TRUE(Near(stick->calls[2].radius, {140, 140}));
    EXPECT_TRUE(stick->calls[2].camNull);
    EXPECT_TRUE(Near(Knob(), {-140, 0}));
    // Small moves count too (no drag threshold for the stick).
    DragTo({-300, 3});
    EXPECT_EQ(stick->calls.size(), 4u);
}

TEST_F(JoystickTest, SnappingGivesWholeSteps) {
    Start();
    struct Case {
        AxisOptions axis;
        Vec2 offset;
        Vec2 direction;
    } cases[] = {
        {AxisOptions::Both, {100, 10}, {1, 0}},   // near horizontal
        {AxisOptions::Both, {-70, 70}, {-1, 1}},  // diagonal
        {AxisOptions::Both, {5, -100}, {0, -1}},  // near vertical
        {AxisOptions::Horizontal, {-3, 90}, {-1, 0}},
    };
    // Snapping turns even a slight push into a full step: with the horizontal axis, -3 / 140 is
    // about -0.02 yet gives -1. With both axes, the angle decides whether one or two components
    // survive.
    stick->snapX = stick->snapY = true;
    for (const Case& c : cases) {
        stick->axisOptions = c.axis;
        PressAt(c.offset);
        EXPECT_TRUE(Near(stick->Direction(), c.direction)) << c.offset.x << ", " << c.offset.y;
        ReleaseAt(c.offset);
    }
}

TEST_F(JoystickTest, ScaleFactorDoesNotChangeTheInput) {
    Start();
    canvas->SetScaleFactor(0.75f);  // a smaller window: fewer pixels per canvas unit
    PressAt({70, 70});
    // 70 / 140 = 0.5. Scaling the radius but not the offset would give 70 / 105, about 0.67.
    EXPECT_TRUE(Near(stick->input(), {0.5f, 0.5f}));
}

TEST_F(JoystickTest, OutsideACanvasItLogsAndIgnoresInput) {
    GameObject& loose = engine.activeScene().CreateGameObject<RectTransform>("Loose");
    auto& s = loose.AddComponent<Joystick>();
    Frames(1);
    EXPECT_TRUE(Debug::Contains("not inside a canvas"));
    PointerEventData e;
    e.position = {10, 10};
    // The handler is called directly, so the result does not depend on the event system finding
    // this object.
    s.OnDrag(e);
    EXPECT_EQ(s.input(), (Vec2{0, 0}));
}

}  // namespace
