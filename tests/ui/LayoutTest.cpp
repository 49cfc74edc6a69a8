/*
 * Checks where UI rects end up on a headless canvas: anchors, pivots and insets, nested
 * transforms, reparenting, the canvas's own shape and safe area, then the grid and row layout
 * groups. The tests build nodes through the fixture, place them, and compare world corners with
 * hand-computed numbers, in canvas units with y up unless a table says otherwise. Plain rects are
 * read straight after a setter; tests with safe areas or layout groups call UpdateLayout first.
 * Canvas height and safe area outlive a single test, so they have to be reset.
 */
#include "tests/ui/UiFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

using LayoutTest = UiTest;

// World rect (min corner and size) from the four corners.
Rect WorldRect(RectTransform& rt) {
    // Taking the min and max over the corners makes the result independent of their order, so a
    // parent turned by 90 degrees still gives a positive width and height. For other angles this
    // is the enclosing box, not the rect itself.
    Vec2 c[4];
    rt.GetWorldCorners(c);
    Vec2 lo = c[0], hi = c[0];
    for (Vec2 p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Min and size are checked apart, and neither check is fatal, so a failure shows whether the rect
// moved, changed size or both.
void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_TRUE(Near(got.min(), want.min())) << "min";
    EXPECT_TRUE(Near(got.size(), want.size())) << "size";
}

// Each case hangs a new child on the same parent, whose corners are (100, 300) and (500, 500).
// Top-right case: the anchor sits at (500, 500), the position moves the pivot to (495, 495), and
// 50 units back from there gives 445. Stretched case: the size is added to the anchors' span, 400
// - 20 = 380, centred on (300, 400), so the left edge is 300 - 190 = 110.
TEST_F(LayoutTest, AnchorsPivotAndSizeInParent) {
    // Parent: 400 x 200 with its bottom-left corner at (100, 300) of the canvas.
    GameObject& parent = Node("Parent", canvasGo);
    // Place takes the anchor point, the pivot, the anchored position and the size, in that order.
    R(parent).Place({0, 0}, {0, 0}, {100, 300}, {400, 200});
    struct Case {
        const char* what;
        Vec2 aMin, aMax, pivot, pos, size;
        Rect want;
    } cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {250, 375, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {110, 320, 30, 40}},
        {"top-right, pivot at its own top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-5, -5},
         {50, 50},
         {445, 445, 50, 50}},
        {"stretched with 10 inset all round",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-20, -20},
         {110, 310, 380, 180}},
        {"stretched across, fixed height at the top",
         {0, 1},
         {1, 1},
         {.5f, 1},
         {0, 0},
         {0, 60},
         {100, 440, 400, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& child = Node(c.what, parent);
        RectTransform& rt = R(child);
        rt.SetAnchors(c.aMin, c.aMax);
        rt.SetPivot(c.pivot);
        rt.SetAnchoredPosition(c.pos);
        rt.SetSizeDelta(c.size);
        ExpectRect(WorldRect(rt), c.want);
    }
}

TEST_F(LayoutTest, InsetsAndSizeWithCurrentAnchors) {
    GameObject& parent = Node("Parent", canvasGo);
    R(parent).Place({0, 0}, {0, 0}, {0, 0}, {400, 200});
    RectTransform& rt = R(Node("Child", parent));
    // An off-centre pivot shows that insets are measured from the edges and not from the pivot:
    // 400 - 10 - 30 = 360 wide, 200 - 20 - 40 = 140 high.
    rt.SetPivot({0.25f, 0.75f});
    rt.SetAnchors({0, 0}, {1, 1});
    rt.SetInsets({10, 20}, {30, 40});  // left, bottom / right, top
    ExpectRect(WorldRect(rt), {10, 20, 360, 140});
    // Axis 0 is the width. The anchors still span the parent's 400, so reaching 100 takes a size
    // delta of -300, not 100.
    rt.SetSizeWithCurrentAnchors(0, 100);
    EXPECT_FLOAT_EQ(rt.rect().width, 100);
}

TEST_F(LayoutTest, NestedScaleAndRotationReachTheCorners) {
    GameObject& parent = Node("Parent", canvasGo);
    R(parent).Place({0, 0}, {.5f, .5f}, {360, 640}, {200, 100});
    parent.transform().SetLocalScale({2, 2, 1});
    parent.transform().SetLocalEulerAngles({0, 0, 90});  // counter-clockwise on screen
    RectTransform& child = R(Node("Child", parent));
    child.Place({1, .5f}, {0, .5f}, {0, 0}, {20, 10});  // sticks out of the right edge
    // Right edge of the parent is 100 units from its centre; doubled and turned up: +200 y.
    EXPECT_TRUE(Near(child.WorldCenter(), {360, 640 + 200 + 20}, 1e-2f));
    // The child's 20 x 10 doubles to 40 x 20 and the quarter turn swaps the sides. Around the
    // centre (360, 860) that puts the min corner at (350, 840).
    ExpectRect(WorldRect(child), {350, 840, 20, 40});
    Vec2 local;
    // Local points count from the child's pivot, the middle of its left side, so its centre comes
    // back as (10, 0) in unscaled units. The check is fatal because the value is read next.
    ASSERT_TRUE(child.WorldToLocal({360, 860}, local));
    EXPECT_TRUE(Near(local, {10, 0}, 1e-2f));
    // A zero scale flattens the child to a point and has no inverse, so the conversion must report
    // failure instead of dividing by zero.
    parent.transform().SetLocalScale({0, 0, 1});
    EXPECT_FALSE(child.WorldToLocal({360, 860}, local));
}

TEST_F(LayoutTest, ChildrenFollowParentAndTransformMovesAreKept) {
    GameObject& parent = Node("Parent", canvasGo);
    R(parent).Place({0, 0}, {0, 0}, {0, 0}, {400, 200});
    RectTransform& child = R(Node("Child", parent));
    child.Place({1, 1}, {.5f, .5f}, {-50, -50}, {20, 20});
    EXPECT_TRUE(Near({child.localPosition().x, child.localPosition().y}, {350, 150}));
    // A parent resize moves the child's transform at once (tweens read it).
    R(parent).SetSizeDelta({600, 300});
    // No UpdateLayout runs in between. The anchor is the parent's top-right corner, now (600,
    // 300), and the offset of -50 on both axes still holds.
    EXPECT_TRUE(Near({child.localPosition().x, child.localPosition().y}, {550, 250}));
    EXPECT_TRUE(Near(child.WorldCenter(), {550, 250}));
    // Moving through the plain transform (as a tween or SetPosition does) shifts the anchored
    // position by the same amount.
    child.SetLocalPosition({500, 200, 0});
    // Anchored position is the local position less the anchor: 500 - 600 and 200 - 300. The world
    // move below works out the same way, 10 - 600 and 20 - 300, since the parent sits at the
    // canvas origin.
    EXPECT_TRUE(Near(child.anchoredPosition(), {-100, -100}));
    child.SetPosition({10, 20, 0});
    EXPECT_TRUE(Near(child.anchoredPosition(), {-590, -280}));
    EXPECT_TRUE(Near(child.WorldCenter(), {10, 20}));
}

TEST_F(LayoutTest, ReparentingKeepsWorldOrAnchoredPosition) {
    GameObject& a = Node("A", canvasGo);
    R(a).Place({0, 0}, {0, 0}, {0, 0}, {100, 100});
    GameObject& b = Node("B", canvasGo);
    R(b).Place({0, 0}, {0, 0}, {300, 400}, {200, 200});
    RectTransform& c = R(Node("C", a));
    c.Place({.5f, .5f}, {.5f, .5f}, {10, 0}, {10, 10});
    EXPECT_TRUE(Near(c.WorldCenter(), {60, 50}));

    // With true the world place is held and the anchored position is recomputed against B's
    // centre, (300 + 100, 400 + 100) = (400, 500).
    c.SetParent(&b.transform(), true);
    EXPECT_TRUE(Near(c.WorldCenter(), {60, 50}));
    EXPECT_TRUE(Near(c.anchoredPosition(), {60 - 400, 50 - 500}));

    c.SetParent(&a.transform(), false);  // local placement kept: same anchored position
    EXPECT_TRUE(Near(c.anchoredPosition(), {-340, -450}));
    EXPECT_TRUE(Near(c.WorldCenter(), {50 - 340, 50 - 450}));
}

TEST_F(LayoutTest, CanvasCoversReferenceAndConvertsToScreen) {
    ExpectRect(WorldRect(*canvas->rectTransform()), {0, 0, 720, 1280});
    EXPECT_TRUE(Near(CanvasFromTopLeft({100, 200}), {100, 1080}));
    EXPECT_TRUE(Near(CanvasToTopLeft(CanvasFromTopLeft({7, 9})), {7, 9}));

    canvas->SetScaleFactor(1.5f);
    EXPECT_TRUE(Near(canvas->WorldToScreenPoint(nullptr, {100, 200, 0}), {150, 300}));
    EXPECT_TRUE(Near(canvas->ScreenToCanvas({150, 300}), {100, 200}));
    // Each bad factor must leave the 1.5 set above in force. The fixture clears the log before
    // each test, so the message looked for below comes from this one.
    for (float bad : {0.f, -2.f, NAN, INFINITY}) canvas->SetScaleFactor(bad);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
    EXPECT_TRUE(Debug::Contains("scale factor"));
}

// The canvas's shape and safe area are process-wide: each test that changes them puts them
// back.
struct ScreenShapeGuard {
    // As a destructor this also runs when a fatal check leaves the test early. The reported insets
    // and the floor are both zeroed, because the larger of the two is what the canvas uses.
    ~ScreenShapeGuard() {
        SetCanvasHeight(kCanvasMinHeight);
        SetCanvasSafeArea(0, 0);
        SetCanvasSafeAreaFloor(0, 0);
    }
};

TEST_F(LayoutTest, CanvasTakesTheScreensShapeAndItsSafeArea) {
    ScreenShapeGuard guard;
    GameObject& safe = Node("Safe", canvasGo);
    safe.AddComponent<SafeArea>();
    GameObject& backdrop = Node("Backdrop", safe);
    // The backdrop is a child of the inset node, yet in Bleed mode it must cover the whole canvas
    // again.
    backdrop.AddComponent<SafeArea>().mode = SafeArea::Mode::Bleed;
    struct Case {
        const char* what;
        Viewport vp;
        // Height and insets are in canvas units; perUnit is screen pixels per canvas unit.
        float height, top, bottom, perUnit;
    };
    // The insets go in as screen pixels; a negative one stands for a platform that reports
    // nothing.
    auto vp = [](int w, int h, float top, float bottom) {
        Viewport v = FitCanvas(w, h);
        v.safeTop = top, v.safeBottom = bottom;
        return v;
    };
    // The order of rows matters: "no report" expects the 40 left by "bars". In "bars" the canvas
    // stops at 1680 of 2000 pixels, leaving 160 at each end, so the insets become 200 - 160 = 40
    // and 100 - 160, held at 0. For the tall phone 1170 / 720 = 1.625 pixels a unit. The wide
    // screen keeps the 1280 height and shrinks to 720 / 1280.
    const Case cases[] = {
        // A 19.5:9 phone at three pixels a point: 47 and 34 points of notch and home bar.
        {"tall phone", vp(1170, 2532, 141, 102), 720.f * 2532 / 1170, 141 / 1.625f, 102 / 1.625f,
         1.625f},
        // Taller than 21:9: the bars above and below take 160 pixels of each inset.
        {"bars", vp(720, 2000, 200, 100), 1680, 40, 0, 1},
        // A platform that reports no insets keeps the ones it reported last.
        {"no report", vp(720, 1280, -1, -1), 1280, 40, 0, 1},
        {"wide", vp(1280, 720, 0, 0), 1280, 0, 0, 720.f / 1280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas::FitToViewport(c.vp);
        canvas->UpdateLayout();
        EXPECT_FLOAT_EQ(CanvasHeight(), c.height);
        EXPECT_NEAR(CanvasSafeArea().top, c.top, 1e-3);
        EXPECT_NEAR(CanvasSafeArea().bottom, c.bottom, 1e-3);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.perUnit);
        ExpectRect(WorldRect(*canvas->rectTransform()), {0, 0, 720, c.height});
        // With y up, the bottom inset is the rect's lower edge, and the height loses both insets.
        ExpectRect(WorldRect(R(safe)), {0, c.bottom, 720, c.height - c.top - c.bottom});
        ExpectRect(WorldRect(R(backdrop)), {0, 0, 720, c.height});
        EXPECT_TRUE(Near(CanvasToTopLeft(CanvasFromTopLeft({7, 9})), {7, 9}));
        EXPECT_TRUE(Near(CanvasFromTopLeft({100, 200}), {100, c.height - 200}));
    }

    // A floor (a notch tried on a desktop) under what the platform reports: the larger wins.
    SetCanvasSafeAreaFloor(60, 10);
    EXPECT_EQ(CanvasSafeArea(), (SafeInsets{60, 10}));
    // Each side is compared on its own: the reported 80 beats the floor of 60 at the top, while
    // the floor of 10 beats the reported 0 at the bottom.
    Canvas::FitToViewport(vp(720, 1280, 80, 0));
    EXPECT_EQ(CanvasSafeArea(), (SafeInsets{80, 10}));
    // Without clearing the floor, its 60 and 10 would still raise the insets checked below.
    SetCanvasSafeAreaFloor(0, 0);
    SetCanvasSafeArea(0, 0);

    // Out of range or not a number: kept to 1280..1680, refused, logged.
    SetCanvasHeight(5000);
    EXPECT_EQ(CanvasHeight(), kCanvasMaxHeight);
    // NaN leaves the height as it was, here the maximum from the call before, and does not fall
    // back to a default.
    SetCanvasHeight(NAN);
    EXPECT_EQ(CanvasHeight(), kCanvasMaxHeight);
    SetCanvasSafeArea(-5, 12);
    EXPECT_EQ(CanvasSafeArea(), (SafeInsets{0, 12}));
    // The oversized bottom inset is cut to a quarter of the height, 1680 x 0.25 = 420, while the
    // infinite top one ends as 0.
    SetCanvasSafeArea(INFINITY, 9000);
    EXPECT_EQ(CanvasSafeArea(), (SafeInsets{0, kCanvasMaxHeight * 0.25f}));
    EXPECT_TRUE(Debug::Contains("refused"));
    EXPECT_EQ(CanvasHeightFor(0, 100), kCanvasMinHeight);
    EXPECT_EQ(CanvasHeightFor(NAN, 100), kCanvasMinHeight);
}

// ---- layout groups ----

struct GridCase {
    const char* what;
    GridLayoutGroup::Constraint constraint;
    int count;
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    TextAnchor align;
    // In the order the cells are created, so entry i belongs to "Cell" i.
    std::vector<Vec2> topLeft;  // expected top-left corner of each laid-out child, y down
};
// A case by its name in listings and failures (its bytes hold addresses).
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.what; }

class GridTest : public UiTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridTest, PlacesActiveChildrenNotIgnored) {
    const GridCase& c = GetParam();
    GameObject& grid = Node("Grid", canvasGo);
    R(grid).Place({0, 0}, {0, 0}, {0, 0}, {400, 300});
    auto& g = grid.AddComponent<GridLayoutGroup>();
    g.cellSize = {100, 50};
    g.spacing = {10, 20};
    // The expected corners show 5 as the left padding and 7 as the top, which leaves 395 x 293 of
    // the 400 x 300 grid.
    g.padding = {5, 0, 7, 0};
    g.constraint = c.constraint;
    g.constraintCount = c.count;
    g.startCorner = c.corner;
    g.startAxis = c.axis;
    g.childAlignment = c.align;
    std::vector<RectTransform*> items;
    for (int i = 0; i < 5; ++i) {
        GameObject& cell = Node("Cell" + std::to_string(i), grid);
        R(cell).SetPivot({0.3f, 0.8f});  // the grid works with any pivot
        items.push_back(&R(cell));
    }
    // Neither the inactive child nor the ignored one may take a cell, and the ignored one must
    // keep the position given here.
    GameObject& hidden = Node("Hidden", grid);
    hidden.SetActive(false);
    GameObject& free = Node("Free", grid);
    free.AddComponent<LayoutElement>().ignoreLayout = true;
    R(free).Place({0, 0}, {0, 0}, {1, 2}, {3, 4});

    canvas->UpdateLayout();
    // Fatal, since the loop indexes both lists by the same i.
    ASSERT_EQ(c.topLeft.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        Vec2 corners[4];
        items[i]->GetWorldCorners(corners);
        // Corner 1 is the top-left one. The grid is 300 high with its bottom at 0, so subtracting
        // from 300 turns y to run down.
        Vec2 tl{corners[1].x, 300 - corners[1].y};  // from the grid's top-left, y down
        EXPECT_TRUE(Near(tl, c.topLeft[i]));
        EXPECT_TRUE(Near(items[i]->rect().size(), {100, 50}));
    }
    EXPECT_TRUE(Near(R(free).anchoredPosition(), {1, 2}));
}

using C = GridLayoutGroup::Corner;
using A = GridLayoutGroup::Axis;
using K = GridLayoutGroup::Constraint;
// Cells repeat every 110 across and 70 down. With two columns the fifth child is in column 0, row
// 2: (5, 7 + 140). Flexible fits (395 + 10) / 110, rounded down to 3, and starts at the far corner
// (5 + 220, 7 + 70). The single row runs past the grid's 400 width without wrapping. The centred
// block starts at 5 + (395 - 320) / 2 = 42.5 and 7 + (293 - 120) / 2 = 93.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridTest,
    ::testing::Values(
        GridCase{"two columns",
                 K::FixedColumnCount,
                 2,
                 C::UpperLeft,
                 A::Horizontal,
                 TextAnchor::UpperLeft,
                 {{5, 7}, {115, 7}, {5, 77}, {115, 77}, {5, 147}}},
        GridCase{"one row of pages",
                 K::FixedRowCount,
                 1,
                 C::UpperLeft,
                 A::Horizontal,
                 TextAnchor::UpperLeft,
                 {{5, 7}, {115, 7}, {225, 7}, {335, 7}, {445, 7}}},
        GridCase{"flexible fills the width (3 fit), from the lower right",
                 K::Flexible,
                 0,
                 C::LowerRight,
                 A::Horizontal,
                 TextAnchor::UpperLeft,
                 {{225, 77}, {115, 77}, {5, 77}, {225, 7}, {115, 7}}},
        GridCase{
            "columns first, centred",
            K::FixedRowCount,
            2,
            C::UpperLeft,
            A::Vertical,
            TextAnchor::MiddleCenter,
            // block 320 x 120 in the padded 395 x 293 area
            {{42.5f, 93.5f}, {42.5f, 163.5f}, {152.5f, 93.5f}, {152.5f, 163.5f}, {262.5f, 93.5f}}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name and needs
        // each to be unique, so two cases must differ by more than punctuation.
        std::string s = info.param.what;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST_F(LayoutTest, HorizontalGroupCentresDots) {
    GameObject& row = Node("Dots", canvasGo);
    R(row).Place({0, 0}, {0, 0}, {0, 0}, {200, 40});
    auto& h = row.AddComponent<HorizontalLayoutGroup>();
    h.spacing = 10;
    h.childAlignment = TextAnchor::MiddleCenter;
    std::vector<RectTransform*> dots;
    for (int i = 0; i < 3; ++i) {
        dots.push_back(&R(Node("Dot", row)));
        dots.back()->SetSizeDelta({20, 20});
    }
    canvas->UpdateLayout();
    // 3 x 20 + 2 x 10 = 80 wide, centred in 200: the first starts at 60.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(dots[i]->WorldCenter(), {70.f + 30 * i, 20}));
    // The preferred size comes from the dots and the gaps, not from the 200 x 40 row: widths add
    // up, the height is that of a dot.
    EXPECT_TRUE(Near(h.PreferredSize(), {80, 20}));
}

}  // namespace
