/*
 * Checks what widgets hand to the renderer, without drawing anything. The tests build small widget
 * trees with the fixture, turn them into a flat draw list with BuildUiDrawList, then compare its
 * commands with positions worked out by hand in top-left units. One test instead sets fill amounts
 * directly and reads them back.
 */
#include "tests/ui/UiFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

using WidgetTest = UiTest;

TEST_F(WidgetTest, FillAmountIsClamped) {
    auto& img = *Box("Bar", {360, 640}, {400, 40}).GetComponent<Image>();
    struct Case {
        // Infinity is treated like NaN and gives 0; it is not clamped to 1 as 1.7 is.
        float in, out;
    } cases[] = {{0.4f, 0.4f}, {-0.5f, 0}, {1.7f, 1}, {0, 0}, {1, 1}, {NAN, 0}, {INFINITY, 0}};
    for (auto c : cases) {
        // One image serves all cases in turn. NAN comes right after 1, so reading 0 proves the
        // value was reset and not just left as it was.
        img.SetFillAmount(c.in);
        EXPECT_FLOAT_EQ(img.fillAmount(), c.out) << c.in;
    }
    EXPECT_TRUE(Debug::Contains("not a number"));
}

template <class T>
std::vector<T> All(const UiDrawList& l) {
    std::vector<T> out;
    // Draw order is kept, so index 1 is the second command of type T, whatever lies between.
    for (auto& c : l.commands)
        if (auto* p = std::get_if<T>(&c)) out.push_back(*p);
    return out;
}

TEST_F(WidgetTest, DrawListCarriesTheLookInTopLeftCanvasUnits) {
    GameObject& panel = Box("Panel", {360, 640}, {600, 400});
    Image& bg = *panel.GetComponent<Image>();
    // The group's 0.5 multiplies both alphas: 0.94 becomes 0.47 here, and the shadow's 0.2 becomes
    // 0.1.
    bg.color = Color::white().withAlpha(0.94f);
    bg.cornerRadius = 32;
    bg.shadow.color = Color::black().withAlpha(0.2f);
    panel.AddComponent<CanvasGroup>().alpha = 0.5f;

    GameObject& title = Node("Title", panel);
    // Anchor and pivot are both the top centre, so the box spans x from 360 - 250 = 110 and starts
    // at y = 440 + 20 = 460.
    AsRect(title)->Place({0.5f, 1}, {0.5f, 1}, {0, -20}, {500, 80});  // top of the panel
    Text& t = title.AddComponent<Text>();
    t.text = "LEVEL 3";
    t.style.face = FontFace::Bold;
    t.style.size = 64;

    GameObject& bar = Box("Bar", {0, -100}, {400, 40}, &panel);
    Image& fill = *bar.GetComponent<Image>();
    fill.type = ImageType::Filled;
    fill.SetFillAmount(0.25f);
    fill.cornerRadius = 20;

    GameObject& hidden = Box("Hidden", {0, 0}, {10, 10}, &panel);
    // An inactive box must add no command, which the count of two rectangles below checks.
    hidden.SetActive(false);

    UiDrawList list;
    BuildUiDrawList(list);
    auto rects = All<UiRect>(list);
    auto texts = All<UiText>(list);
    ASSERT_EQ(rects.size(), 2u);
    ASSERT_EQ(texts.size(), 1u);
    // Panel: centred at (360, 640), 600 x 400: top-left corner (60, 440). Group alpha halves.
    EXPECT_EQ(rects[0].rect, (Rect2D{60, 440, 600, 400}));
    EXPECT_TRUE(rects[0].transform.IsIdentity());
    EXPECT_FLOAT_EQ(rects[0].radius, 32);
    EXPECT_FLOAT_EQ(rects[0].color.a, 0.47f);
    EXPECT_FLOAT_EQ(rects[0].shadow.color.a, 0.1f);
    // Title: 20 below the panel's top edge.
    EXPECT_EQ(texts[0].box, (Rect2D{110, 460, 500, 80}));
    EXPECT_EQ(texts[0].text, "LEVEL 3");
    EXPECT_EQ(texts[0].style.face, FontFace::Bold);
    // Bar: 100 below the panel's centre, only its left quarter drawn.
    EXPECT_EQ(rects[1].rect, (Rect2D{160, 720, 100, 40}));
}

TEST_F(WidgetTest, ScrollViewsClipAndTurnedWidgetsKeepTheirTransform) {
    GameObject& view = Box("Scroll", {360, 800}, {400, 300});
    view.AddComponent<ScrollRect>();
    Box("Cell", {0, 0}, {100, 100}, &view).transform().SetLocalEulerAngles({0, 0, 90});
    UiDrawList list;
    BuildUiDrawList(list);
    ASSERT_EQ(list.commands.size(), 4u);  // view, clip, cell, pop
    EXPECT_EQ(std::get<UiClipPush>(list.commands[1]).rect, (Rect2D{160, 650, 400, 300}));
    // std::get throws if the command is of another kind, so a wrong order fails the test here.
    const UiRect& cell = std::get<UiRect>(list.commands[2]);
    EXPECT_FALSE(cell.transform.IsIdentity());
    // The turned square's local top-right corner goes to the top-left on screen.
    Vec2 p = cell.transform.Apply({cell.rect.xMax(), cell.rect.y});
    // The cell is centred at (360, 800). Its corner (410, 750) is offset by (50, -50), and the
    // quarter turn takes that to (-50, -50).
    EXPECT_TRUE(Near(p, {310, 750}, 1e-3f));
    EXPECT_TRUE(std::holds_alternative<UiClipPop>(list.commands[3]));
}

}  // namespace
