// The snapping page scroller on a small interface of its own: four pages A..D of 800 units
// in a view one page wide, dragged through the event system as a finger would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"
#include "game/shop/ScrollSnap.h"
#include "game/shop/ShopItemType.h"
#include "game/shop/ShopPanelManager.h"

namespace wm {
namespace {

constexpr float kPage = 800.f;
constexpr float kY = 640.f;  // the pages' middle, top-left canvas units

class ScrollSnapTest : public ::testing::Test {
  protected:
    // May be called several times in one test. Each call loads an empty scene and replaces the
    // pointers below, so pointers and references taken from an earlier build must not be used
    // afterwards.
    void Build(bool wrap, int startingIndex = 0) {
        Debug::SetEcho(false);
        clicks.clear();
        engine.RegisterScene("empty", [](Scene&) {});
        engine.LoadScene("empty");  // each build starts from nothing
        Scene& s = engine.activeScene();
        ConstructionScope scope;
        auto& canvasGo = s.CreateGameObject<RectTransform>("Canvas");
        canvasGo.AddComponent<Canvas>();

        // The shop controller and a group with one dot per page, to hear the page index.
        auto& shopGo = s.CreateGameObject<RectTransform>("Shop", &canvasGo.transform());
        shop = &shopGo.AddComponent<ShopPanelManager>();
        shop->SetEnabled(false);  // only its indicator is used here
        auto& groupGo = s.CreateGameObject<RectTransform>("Group", &canvasGo.transform());
        group = &groupGo.AddComponent<ShopItemType>();
        auto& dots = s.CreateGameObject<RectTransform>("Dots", &groupGo.transform());
        // One dot for each of the four pages, so that a dot's position equals the page index it
        // stands for.
        for (int i = 0; i < 4; ++i)
            s.CreateGameObject<RectTransform>("Dot", &dots.transform()).AddComponent<Image>();
        group->_ScrollIndicatore = &dots;
        shop->CurrentSelectedType = group;

        view = &s.CreateGameObject<RectTransform>("View", &canvasGo.transform());
        AsRect(*view)->Place({0, 0}, {0.5f, 0.5f}, CanvasFromTopLeft({360, kY}), {kPage, 400});
        view->AddComponent<Image>();
        content = AsRect(s.CreateGameObject<RectTransform>("Content", &view->transform()));
        // Anchored at the view's left edge, the content shows page i at x = -800 * i: 0 for A and
        // -2400 for D.
        content->Place({0, 0.5f}, {0, 0.5f}, {0, 0}, {kPage * 4, 400});
        auto& grid = content->gameObject().AddComponent<GridLayoutGroup>();
        grid.cellSize = {kPage, 400};
        // A single row puts the pages side by side in child order, so reordering the children
        // reorders the pages.
        grid.constraint = GridLayoutGroup::Constraint::FixedRowCount;
        grid.constraintCount = 1;
        for (const char* name : {"A", "B", "C", "D"}) {
            auto& page = s.CreateGameObject<RectTransform>(name, &content->transform());
            page.AddComponent<LayoutElement>();
            page.AddComponent<Image>();
            auto& b = page.AddComponent<Button>();
            // The name is captured as a pointer to a string literal, which outlives the loop and
            // the scene.
            b.onClick.Subscribe([this, name] { clicks.push_back(name); });
        }
        auto& scroll = view->AddComponent<ScrollRect>();
        scroll.content = content;
        scroll.vertical = false;
        view->AddComponent<CanvasGroup>();
        snap = &view->AddComponent<ScrollSnap>();
        // The settings are made before the first frame below, after which the starting page is
        // already in place.
        snap->wrapAround = wrap;
        snap->startingIndex = startingIndex;
        snap->ShopPanelManager = shop;
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.f / 60.f);
    }
    // Through the game's queue, drained as the start of a frame drains it.
    void Pointer(PointerKind kind, float x, float y) {
        events.QueuePointer(kind, x, y);
        events.BeginFrame();
    }
    // A drag from the middle, `dx` units (negative: left) in steps of `step`, one per frame.
    void Drag(float dx, float step) {
        float x = 360;
        Pointer(PointerKind::Down, x, kY);
        Frames(1);
        float done = 0;
        while (std::fabs(done) < std::fabs(dx)) {
            float d = std::min(step, std::fabs(dx) - std::fabs(done)) * (dx < 0 ? -1.f : 1.f);
            done += d;
            Pointer(PointerKind::Move, x + done, kY);
            Frames(1);
        }
        Pointer(PointerKind::Up, x + done, kY);
    }
    float X() const { return content->anchoredPosition().x; }
    std::string Order() const {
        std::string o;
        for (Transform* c : content->children()) o += c->name();
        return o;
    }
    int LitDot() const {
        int lit = -1;
        for (size_t i = 0; i < group->_ScrollIndicatoreImage.size(); ++i)
            if (group->_ScrollIndicatoreImage[i]->color == ShopItemType::kDotOn)
                lit = static_cast<int>(i);
        return lit;
    }

    Engine engine;
    EventSystem events{engine};
    ShopPanelManager* shop = nullptr;
    ShopItemType* group = nullptr;
    GameObject* view = nullptr;
    RectTransform* content = nullptr;
    ScrollSnap* snap = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(ScrollSnapTest, DragsDecideThePageByDistanceAndSpeed) {
    struct Case {
        const char* what;
        int from;
        float dx, step;  // units; a step is one frame of 1/60 s
        int to;
    };
    // 5 % of a page is 40 units; one unit per millisecond is 16.7 units per frame.
    const Case cases[] = {
        {"slow 30 left snaps back", 1, -30, 3, 1},
        {"slow 60 left pages on", 1, -60, 3, 2},
        {"slow 60 right pages back", 1, 60, 3, 0},
        {"flick of 20 in one frame pages on", 1, -20, 20, 2},
        {"past the last page clamps", 3, -200, 5, 3},
        {"850 units move two pages", 0, -850, 10, 2},
        {"820 units move one page", 0, -820, 10, 1},
    };
    // Slow drags go by distance: 30 units stay under the 40 needed and 60 exceed them. The flick
    // covers just 20, but in one frame, which is 1.2 units per millisecond. For long drags the
    // part beyond a whole page decides: 850 leaves 50 and moves on, 820 leaves 20 and does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(false, c.from);
        ASSERT_FLOAT_EQ(X(), -kPage * c.from);
        Drag(c.dx, c.step);
        Frames(20);  // the 200 ms snap and a little more
        EXPECT_EQ(snap->cellIndex, c.to);
        // Without wrap-around the position among the children and the page index are the same
        // number.
        EXPECT_EQ(snap->CurrentIndex(), c.to);
        EXPECT_NEAR(X(), -kPage * c.to, 0.001f);
        EXPECT_FALSE(snap->isLerping);
        EXPECT_EQ(LitDot(), c.to);
    }
}

TEST_F(ScrollSnapTest, WrapAroundRotatesPagesBothWays) {
    Build(true);
    // A jump without animation, so no frames are needed before the next step.
    snap->MoveToIndex(3);
    ASSERT_EQ(Order(), "ABCD");
    snap->SnapToNext();
    Frames(2);
    EXPECT_LT(X(), -kPage * 3) << "animates past D";
    // 17 frames in all, about 283 ms, which is past the end of the 200 ms snap.
    Frames(15);
    // Once the snap is done, A has moved from the front to the back and the content has gone back
    // by one page. The position is therefore -2400 again, with A now in the last place.
    EXPECT_EQ(Order(), "BCDA");
    EXPECT_EQ(snap->cellIndex, 3);
    EXPECT_NEAR(X(), -kPage * 3, 0.001f);
    EXPECT_EQ(content->GetChild(snap->cellIndex)->name(), "A") << "A is in view";
    // This index counts on past the last page, and CurrentIndex brings it back into range: 4 with
    // four pages is 0.
    EXPECT_EQ(snap->actualIndex, 4);
    EXPECT_EQ(snap->CurrentIndex(), 0);

    // From position 1 to 0: the last page moves in front and the page in view stays.
    snap->MoveToIndex(1);
    // The order is BCDA, so this is B, the page the step back should bring into view.
    std::string before = content->GetChild(0)->name();
    snap->SnapToPrev();
    Frames(17);
    EXPECT_EQ(Order(), "ABCD");
    EXPECT_EQ(snap->cellIndex, 1);
    EXPECT_NEAR(X(), -kPage, 0.001f);
    EXPECT_EQ(content->GetChild(1)->name(), before);
}

TEST_F(ScrollSnapTest, JumpOutOfRangeKeepsTheIndicesAndStillReports) {
    Build(false, 2);
    // Subscribed after the build, so what the starting page may report is not recorded.
    std::vector<int> released;
    snap->onRelease.Subscribe([&](int i) { released.push_back(i); });
    snap->MoveToIndex(7);
    EXPECT_EQ(snap->cellIndex, 2);
    EXPECT_EQ(snap->actualIndex, 2);
    // The listener is called once, with the index that was kept and not with the 7 asked for.
    EXPECT_EQ(released, std::vector<int>{2});
    EXPECT_EQ(LitDot(), -1) << "the indicator was told 7: no dot lights";
    EXPECT_NEAR(X(), -kPage * 2, 0.001f);
}

TEST_F(ScrollSnapTest, SnapIsLinearAndPagesIgnorePressesMeanwhile) {
    Build(false, 1);
    int completed = 0;
    snap->onLerpComplete.Subscribe([&] { ++completed; });
    snap->SnapToIndex(2);
    Frames(6);  // 100 ms of a 200 ms snap
    EXPECT_NEAR(X(), -kPage * 1.5f, 1.f);
    Pointer(PointerKind::Down, 360, kY);
    Pointer(PointerKind::Up, 360, kY);
    EXPECT_TRUE(clicks.empty()) << "pointer hits are off while it animates";
    Frames(7);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(X(), -kPage * 2, 0.001f);
    Pointer(PointerKind::Down, 360, kY);
    Pointer(PointerKind::Up, 360, kY);
    EXPECT_EQ(clicks, std::vector<std::string>{"C"});
}

TEST_F(ScrollSnapTest, PagesAddedAndRemovedAtTheEnds) {
    Build(false, 3);
    snap->PopLayoutElement();  // D goes; the view was on it
    EXPECT_EQ(snap->LayoutElementCount(), 3);
    // The index moves back with the removed page, as 3 would no longer name a child.
    EXPECT_EQ(snap->cellIndex, 2);
    EXPECT_FLOAT_EQ(content->rect().width, kPage * 3);

    auto& page = engine.activeScene().CreateGameObject<RectTransform>("E");
    // The layout element is all the new page is given; it has no image or button.
    auto& element = page.AddComponent<LayoutElement>();
    snap->UnshiftLayoutElement(element);  // in front; the page in view stays
    // A page in front shifts the others by one, so the index rises from 2 to 3 to stay on C.
    EXPECT_EQ(snap->cellIndex, 3);
    EXPECT_EQ(content->GetChild(0)->name(), "E");
    EXPECT_EQ(snap->LayoutElementCount(), 4);

    // Takes away the first page, E, and the index falls back to 2 for the same reason.
    snap->ShiftLayoutElement();
    Frames(1);
    EXPECT_EQ(snap->LayoutElementCount(), 3);
    EXPECT_EQ(snap->cellIndex, 2);
    EXPECT_EQ(Order(), "ABC");

    // Three pages and four removals, so the last call meets an empty scroller and has to leave it
    // as it is.
    for (int i = 0; i < 4; ++i) snap->PopLayoutElement();
    Frames(1);
    EXPECT_EQ(snap->LayoutElementCount(), 0);
    // A page count of zero cannot be used to wrap the index, so it is returned unwrapped.
    EXPECT_EQ(snap->CurrentIndex(), snap->actualIndex) << "no pages: the index as it is";
}

}  // namespace
}  // namespace wm
