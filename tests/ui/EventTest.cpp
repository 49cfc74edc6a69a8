#include "tests/ui/UiFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

using EventTest = UiTest;
using Strings = std::vector<std::string>;

TEST_F(EventTest, TopmostWidgetTakesTheClick) {
    ButtonAt("Back", {300, 600}, {200, 200});
    ButtonAt("Front", {400, 600}, {200, 200});  // later sibling: drawn above
    Button& child = ButtonAt("Child", {-50, 0}, {40, 40}, &Box("Panel", {360, 900}, {300, 200}));
    (void)child;
    struct Case {
        Vec2 at;
        const char* want;
    } cases[] = {
        {{350, 600}, "Front"},  // overlap
        {{220, 600}, "Back"},
        {{480, 600}, "Front"},
        {{310, 900}, "Child"},  // child above its parent (the panel has no button)
    };
    for (const Case& c : cases) {
        clicks.clear();
        Tap(c.at.x, c.at.y);
        EXPECT_EQ(clicks, Strings{c.want}) << c.at.x << ", " << c.at.y;
    }
    clicks.clear();
    Tap(410, 900);  // on the panel, off the child: nothing clicks
    Tap(50, 50);    // on nothing at all
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventTest, HiddenUntargetedAndBlockedWidgetsLetPressesThrough) {
    ButtonAt("Under", {360, 640}, {400, 400});
    GameObject& group = Box("Group", {360, 640}, {300, 300});
    auto& cg = group.AddComponent<CanvasGroup>();
    Button& over = ButtonAt("Over", {0, 0}, {100, 100}, &group);

    Tap(360, 640);
    EXPECT_EQ(clicks, Strings{"Over"});

    clicks.clear();
    cg.blocksRaycasts = false;  // nothing below takes hits, not even the group's own image
    Tap(360, 640);
    EXPECT_EQ(clicks, Strings{"Under"});

    cg.blocksRaycasts = true;
    cg.interactable = false;  // still takes the hit, but does not react
    clicks.clear();
    Tap(360, 640);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(over.IsInteractable());

    cg.interactable = true;
    over.GetComponent<Image>()->raycastTarget = false;
    group.GetComponent<Image>()->raycastTarget = false;
    Tap(360, 640);
    EXPECT_EQ(clicks, Strings{"Under"});

    over.GetComponent<Image>()->raycastTarget = true;
    over.gameObject().SetActive(false);
    clicks.clear();
    Tap(360, 640);
    EXPECT_EQ(clicks, Strings{"Under"});
}

TEST_F(EventTest, RotatedAndScaledRectsHitWhereTheyAreDrawn) {
    Button& b = ButtonAt("Diamond", {360, 640}, {100, 100});
    b.transform().SetLocalEulerAngles({0, 0, 45});
    Tap(360 + 45, 640 + 45);  // inside the square's bounds, outside the turned square
    EXPECT_TRUE(clicks.empty());
    Tap(360 + 68, 640);  // along the diagonal, out to 70.7
    EXPECT_EQ(clicks, Strings{"Diamond"});

    clicks.clear();
    b.transform().SetLocalScale({0, 0, 1});  // popped away: no hit at all
    Tap(360, 640);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventTest, DragStaysWithThePressedObjectAndNeverClicks) {
    Strings log;
    GameObject& pad = Box("Pad", {360, 640}, {100, 100});
    pad.AddComponent<EventLog>().log = &log;
    GameObject& other = Box("Other", {600, 640}, {100, 100});
    other.AddComponent<EventLog>().log = &log;

    Down(360, 640);
    Move(365, 640);  // under the threshold: no drag yet
    Move(600, 640);  // far onto the other widget
    Move(700, 100);  // off everything
    Up(700, 120);
    EXPECT_EQ(log, (Strings{"Pad.down", "Pad.begin", "Pad.drag", "Pad.drag", "Pad.drag", "Pad.up",
                            "Pad.end"}));
    auto& seen = pad.GetComponent<EventLog>()->seen;
    const PointerEventData& last = seen.back();
    EXPECT_TRUE(Near(last.pressPosition, CanvasFromTopLeft({360, 640})));
    EXPECT_TRUE(Near(last.position, CanvasFromTopLeft({700, 120})));
    EXPECT_TRUE(Near(seen[seen.size() - 3].delta, {0, -20}));  // the move the release brought

    log.clear();
    Tap(360, 640);  // a press and release in place clicks
    EXPECT_EQ(log, (Strings{"Pad.down", "Pad.up", "Pad.click"}));
    log.clear();
    Down(360, 640);
    Up(600, 640);  // released over another object: no click
    EXPECT_EQ(log, (Strings{"Pad.down", "Pad.begin", "Pad.drag", "Pad.up", "Pad.end"}));
}

// A shop-like view: a scroll view over a row of pages, each with a button cell.
struct ScrollView {
    GameObject* view;
    ScrollRect* scroll;
    RectTransform* content;
    std::vector<Button*> cells;
};

ScrollView MakeScrollView(UiTest& t) {
    ScrollView sv;
    sv.view = &t.Box("Scroll", {360, 800}, {400, 300});
    sv.scroll = &sv.view->AddComponent<ScrollRect>();
    sv.scroll->vertical = false;
    GameObject& content = t.Node("Content", *sv.view);
    sv.content = AsRect(content);
    sv.content->Place({0, 0.5f}, {0, 0.5f}, {0, 0}, {1600, 300});
    auto& grid = content.AddComponent<GridLayoutGroup>();
    grid.cellSize = {400, 300};
    grid.constraint = GridLayoutGroup::Constraint::FixedRowCount;
    grid.constraintCount = 1;
    sv.scroll->content = sv.content;
    return sv;
}

TEST_F(EventTest, DragOnACellScrollsTheViewAndDoesNotClickIt) {
    ScrollView sv = MakeScrollView(*this);
    Strings snapLog;
    // A second drag listener on the scroll view's object (as the page snapper is).
    sv.view->AddComponent<EventLog>().log = &snapLog;
    for (int i = 0; i < 4; ++i) {
        GameObject& page = Node("Page" + std::to_string(i), sv.content->gameObject());
        page.AddComponent<LayoutElement>();
        sv.cells.push_back(&ButtonAt("Cell" + std::to_string(i), {0, 0}, {120, 120}, &page));
    }
    Canvas::ForceUpdateCanvases();

    Tap(360, 800);  // still: clicks the cell of page 0
    EXPECT_EQ(clicks, Strings{"Cell0"});
    snapLog.clear();

    clicks.clear();
    Down(360, 800);
    EXPECT_TRUE(sv.cells[0]->isPressed());
    Move(340, 802);
    Move(260, 805);                          // 100 units to the left
    EXPECT_FALSE(sv.cells[0]->isPressed());  // the drag took over from the press
    EXPECT_TRUE(Near(sv.content->anchoredPosition(), {-100, 0}));  // under the finger, x only
    EXPECT_TRUE(sv.scroll->isDragging());
    Up(260, 805);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(sv.scroll->isDragging());
    // The second listener saw the same drag, after the scroll view moved the content.
    EXPECT_EQ(snapLog, (Strings{"Scroll.begin", "Scroll.drag", "Scroll.drag", "Scroll.end"}));

    // One page on, page 1's cell is in view.
    sv.content->SetAnchoredPosition({-400, 0});
    Tap(360, 800);
    EXPECT_EQ(clicks, Strings{"Cell1"});
    // Cell 0 pushed half past the view's right edge (x 560): the part outside is clipped.
    clicks.clear();
    sv.content->SetAnchoredPosition({200, 0});
    Tap(590, 800);
    EXPECT_TRUE(clicks.empty());
    sv.scroll->clipContent = false;
    Tap(590, 800);
    EXPECT_EQ(clicks, Strings{"Cell0"});
}

TEST_F(EventTest, QueuedInputWaitsForTheFrame) {
    ButtonAt("Start", {360, 1020}, {300, 96});
    events.QueuePointer(PointerKind::Down, 360, 1020);
    events.QueuePointer(PointerKind::Up, 360, 1020);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(events.queuedCount(), 2u);
    Frames(1);
    EXPECT_EQ(clicks, Strings{"Start"});
    EXPECT_EQ(events.queuedCount(), 0u);
    events.QueuePointer(PointerKind::Down, NAN, 0);
    EXPECT_EQ(events.queuedCount(), 0u);
    EXPECT_TRUE(Debug::Contains("non-finite"));
}

TEST_F(EventTest, TwoFingersPressTwoButtons) {
    ButtonAt("Left", {200, 640}, {100, 100});
    ButtonAt("Right", {500, 640}, {100, 100});
    Down(200, 640, 1);
    Down(500, 640, 2);
    Up(500, 640, 2);
    Up(200, 640, 1);
    EXPECT_EQ(clicks, (Strings{"Right", "Left"}));
}

TEST_F(EventTest, TapByNameGoesThroughTheEventSystem) {
    Button& play = ButtonAt("Play", {360, 1020}, {300, 96});
    Strings order;
    play.clickSound = [&] { order.push_back("sound"); };
    play.onClick.Subscribe([&] { order.push_back("click"); });
    EXPECT_EQ(events.Tap("Play"), "");
    EXPECT_TRUE(order.empty());  // like real input, it lands at the next frame
    Frames(1);
    EXPECT_EQ(order, (Strings{"sound", "click"}));
    EXPECT_EQ(clicks, Strings{"Play"});

    struct Case {
        std::function<void()> arrange;
        const char* name;
        const char* error;
    } cases[] = {
        {[] {}, "Missing", "no active button named 'Missing'"},
        {[&] { play.interactable = false; }, "Play", "button 'Play' is not interactable"},
        {[&] {
             play.interactable = true;
             Box("Dim", {360, 640}, {720, 1280});
         },
         "Play", "button 'Play' is covered by 'Canvas/Dim' at (360, 1020)"},
        {[&] {
             Destroy(canvasGo->transform().Find("Dim")->gameObject());
             AsRect(play.transform())->SetAnchoredPosition({900, 100});
         },
         "Play", "button 'Play' is off screen"},
    };
    for (auto& c : cases) {
        c.arrange();
        Frames(1);
        std::string err = events.Tap(c.name);
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
    EXPECT_EQ(clicks, Strings{"Play"});

    // Of two buttons with one name, the one a finger can reach is tapped.
    ButtonAt("Twin", {100, 300}, {80, 80}).onClick.Subscribe([&] { order.push_back("first"); });
    Box("Cover", {100, 300}, {100, 100});
    ButtonAt("Twin", {500, 300}, {80, 80}).onClick.Subscribe([&] { order.push_back("second"); });
    EXPECT_EQ(events.Tap("Twin"), "");
    Frames(1);
    EXPECT_EQ(order.back(), "second");
}

struct Thrower : Behaviour, IPointerClickHandler {
    void OnPointerClick(PointerEventData&) override { throw std::runtime_error("boom"); }
};

TEST_F(EventTest, HandlersMayHideTheirScreenOrThrow) {
    GameObject& screen = Box("Screen", {360, 640}, {720, 1280});
    Button& close = ButtonAt("Close", {0, 0}, {100, 100}, &screen);
    close.onClick.Subscribe([&] { screen.SetActive(false); });
    Box("Bomb", {100, 100}, {100, 100}).AddComponent<Thrower>();
    Tap(100, 100);
    EXPECT_TRUE(Debug::Contains("boom"));
    Tap(360, 640);
    EXPECT_FALSE(screen.activeSelf());
    EXPECT_EQ(clicks, Strings{"Close"});
    Tap(360, 640);  // the screen is gone: nothing is left to click
    EXPECT_EQ(clicks, Strings{"Close"});
}

TEST_F(EventTest, ClickThatReloadsTheSceneAtOnceIsSurvived) {
    int builds = 0;
    Strings log;
    engine.RegisterScene("Main", [&](Scene& sc) {
        ++builds;
        auto& root = sc.CreateGameObject<RectTransform>("Canvas");
        root.AddComponent<Canvas>();
        auto& b = sc.CreateGameObject<RectTransform>("Restart", &root.transform());
        AsRect(b)->Place({0, 0}, {.5f, .5f}, {360, 640}, {200, 200});
        b.AddComponent<Image>();
        b.AddComponent<Button>().onClick.Subscribe([&] { engine.LoadScene("Main"); });
        b.AddComponent<EventLog>().log = &log;  // after the button: freed before its turn
    });
    engine.LoadScene("Main");
    for (int i = 0; i < 2; ++i) {
        Tap(360, 640);  // outside a frame the load happens inside the click
        Frames(1);
    }
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(log, (Strings{"Restart.down", "Restart.up", "Restart.down", "Restart.up"}));
}

TEST_F(EventTest, PressedButtonShrinksAndComesBack) {
    Button& b = ButtonAt("Shop", {360, 640}, {120, 120});
    b.pressedColor = Color::Hex(0xE96F22);
    b.GetComponent<Image>()->color = Color::Hex(0xFF8A3D);
    Down(360, 640);
    Frames(10);
    EXPECT_FLOAT_EQ(b.currentScale(), 0.94f);
    EXPECT_FLOAT_EQ(AsRect(b.transform())->visualScale(), 0.94f);
    EXPECT_EQ(b.GetComponent<Image>()->color, Color::Hex(0xE96F22));
    // The drawn rect is 0.94 of the size, about the centre.
    UiDrawList list;
    BuildUiDrawList(list);
    ASSERT_FALSE(list.commands.empty());
    const auto& r = std::get<UiRect>(list.commands.back());
    Vec2 corner = r.transform.Apply({r.rect.x, r.rect.y});
    EXPECT_TRUE(Near(corner, {360 - 60 * 0.94f, 640 - 60 * 0.94f}, 1e-2f));

    Move(360, 200);  // the finger slides off (a plain button has no drag handler)
    Frames(10);
    EXPECT_FLOAT_EQ(b.currentScale(), 1.f);
    EXPECT_EQ(b.GetComponent<Image>()->color, Color::Hex(0xFF8A3D));
    Up(360, 200);
    EXPECT_TRUE(clicks.empty());
}

}  // namespace
