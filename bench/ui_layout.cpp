// Lays out, hit-tests and draws a shop-sized interface: four skin groups of a dozen cells
// (each cell with picture, lock, tick, video badge and count label) on two pages in a scroll
// view, with page dots, tabs and arrow buttons; all four groups shown at once (worst case).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"

using namespace wm;

namespace {

// The interface each benchmark below builds for itself before its timed loop, so construction is
// not measured. The constructor leaves it laid out once. The raw pointers only borrow objects of
// the engine's scene and are good while the engine lives.
struct Shop {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<EventSystem> events;
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
    // One scrolled strip per group, in creation order, so back() belongs to the group added last.
    std::vector<RectTransform*> contents;
    Vec2 cellCentre;  // top-left canvas units, a cell of the last group

    GameObject& Node(const std::string& name, Transform* parent) {
        return engine->activeScene().CreateGameObject<RectTransform>(name, parent);
    }
    // Only widgets made with `hit` set catch the pointer. The pictures on a cell leave it off, so
    // a ray at the cell's centre, which the 110-unit Ball covers, goes on to the cell's own Image.
    GameObject& Widget(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                       bool hit = false) {
        GameObject& go = Node(name, parent);
        AsRect(go)->Place(anchor, {0.5f, 0.5f}, pos, size);
        go.AddComponent<Image>().raycastTarget = hit;
        return go;
    }
    void Label(const std::string& text, Transform* parent) {
        GameObject& go = Node("Label", parent);
        AsRect(go)->SetAnchors({0, 0}, {1, 1});
        AsRect(go)->SetSizeDelta({0, 0});
        go.AddComponent<Text>().text = text;
    }

    Shop() {
        Debug::SetEcho(false);
        engine = std::make_unique<Engine>();
        events = std::make_unique<EventSystem>(*engine);
        GameObject& root = Node("Canvas", nullptr);
        canvas = &root.AddComponent<Canvas>();
        GameObject& shop =
            Widget("ShopPanel", &root.transform(), {0.5f, 0.5f}, {}, {720, 1280}, true);
        panel = AsRect(shop);
        panel->SetAnchors({0, 0}, {1, 1});
        panel->SetSizeDelta({0, 0});
        for (int g = 0; g < 4; ++g) {
            GameObject& main = Node("Group" + std::to_string(g), &shop.transform());
            AsRect(main)->SetAnchors({0, 0}, {1, 1});
            AsRect(main)->SetSizeDelta({0, 0});
            GameObject& view =
                Widget("Scroll", &main.transform(), {0.5f, 0}, {0, 420}, {640, 600}, true);
            auto& scroll = view.AddComponent<ScrollRect>();
            scroll.vertical = false;
            view.AddComponent<CanvasGroup>();
            GameObject& content = Node("Content", &view.transform());
            // Twice the view's width: two pages of 640 side by side give 1280, so one is in view
            // while the other waits beside it.
            AsRect(content)->Place({0, 0.5f}, {0, 0.5f}, {}, {1280, 600});
            auto& pages = content.AddComponent<GridLayoutGroup>();
            pages.cellSize = {640, 600};
            pages.constraint = GridLayoutGroup::Constraint::FixedRowCount;
            pages.constraintCount = 1;
            scroll.content = AsRect(content);
            contents.push_back(AsRect(content));
            for (int p = 0; p < 2; ++p) {
                GameObject& page = Node("Page", &content.transform());
                page.AddComponent<LayoutElement>();
                auto& cells = page.AddComponent<GridLayoutGroup>();
                // Six cells in two columns make three rows: 2 x 280 + 24 = 584 wide and 3 x 170 +
                // 2 x 24 = 558 high, which fits the 640 x 600 page.
                cells.cellSize = {280, 170};
                cells.spacing = {24, 24};
                cells.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
                cells.constraintCount = 2;
                cells.childAlignment = TextAnchor::MiddleCenter;
                for (int c = 0; c < 6; ++c) {
                    GameObject& cell =
                        Widget("Cell", &page.transform(), {0.5f, 0.5f}, {}, {280, 170}, true);
                    cell.GetComponent<Image>()->cornerRadius = 24;
                    cell.AddComponent<Button>();
                    Widget("Ball", &cell.transform(), {0.5f, 0.5f}, {0, 10}, {110, 110});
                    Widget("Lock", &cell.transform(), {1, 1}, {-30, -30}, {44, 44});
                    Widget("Tick", &cell.transform(), {0, 1}, {30, -30}, {44, 44});
                    GameObject& bottom =
                        Widget("Bottom", &cell.transform(), {0.5f, 0}, {0, 20}, {240, 36});
                    Label("(1/3)", &bottom.transform());
                    GameObject& badge =
                        Widget("Badge", &cell.transform(), {1, 0}, {-24, 24}, {40, 40});
                    Widget("Video", &badge.transform(), {0.5f, 0.5f}, {}, {30, 30});
                    Widget("Reload", &badge.transform(), {0.5f, 0.5f}, {}, {30, 30});
                }
            }
            GameObject& dots = Widget("Dots", &main.transform(), {0.5f, 0}, {0, 90}, {200, 30});
            dots.AddComponent<HorizontalLayoutGroup>().spacing = 12;
            for (int d = 0; d < 2; ++d)
                Widget("Dot", &dots.transform(), {0.5f, 0.5f}, {}, {18, 18});
            for (float x : {-300.f, 300.f}) {
                GameObject& arrow =
                    Widget("Arrow", &main.transform(), {0.5f, 1}, {x, -520}, {120, 120}, true);
                arrow.AddComponent<Button>();
            }
        }
        for (float x : {-180.f, 180.f}) {
            GameObject& tab =
                Widget("Tab", &shop.transform(), {0.5f, 1}, {x, -180}, {300, 96}, true);
            tab.AddComponent<Button>();
            Label("BALLS", &tab.transform());
        }
        GameObject& back = Widget("Back", &shop.transform(), {0, 1}, {92, -200}, {120, 120}, true);
        back.AddComponent<Button>();
        // Cells get their places from the grids, so the layout has to run before a cell's centre
        // is read below.
        Canvas::ForceUpdateCanvases();
        // First cell of the last group (topmost), on page 0.
        RectTransform* cell = AsRect(*contents.back()->GetChild(0)->GetChild(0));
        cellCentre = CanvasToTopLeft(cell->WorldCenter());
    }
    // The event system was built on the engine, so it goes first.
    ~Shop() {
        events.reset();
        engine.reset();
    }
};

// Moves all four strips on every pass, so no layout finds them where the last one did. x steps by
// -7 down to -602, then returns to 0, staying within one 640-unit page.
void BM_LayoutAfterScroll(benchmark::State& state) {
    Shop shop;
    float x = 0;
    for (auto _ : state) {
        x = x < -600 ? 0 : x - 7;
        for (auto* c : shop.contents) c->SetAnchoredPosition({x, 0});
        shop.canvas->UpdateLayout();
    }
}
BENCHMARK(BM_LayoutAfterScroll);

// The panel stretches over the canvas, so a negative size delta insets it: w = 10 makes it 10
// units narrower and shorter. w climbs to 41 and drops back to 0, so it differs on every pass.
void BM_LayoutAfterResize(benchmark::State& state) {
    Shop shop;
    float w = 0;
    for (auto _ : state) {
        w = w > 40 ? 0 : w + 1;
        shop.panel->SetSizeDelta({-w, -w});  // every rect below changes
        shop.canvas->UpdateLayout();
    }
}
BENCHMARK(BM_LayoutAfterResize);

// Nothing is touched between passes and the constructor has already laid the shop out, so this is
// the cost of a call with no change to apply.
void BM_LayoutUnchanged(benchmark::State& state) {
    Shop shop;
    for (auto _ : state) shop.canvas->UpdateLayout();
}
BENCHMARK(BM_LayoutUnchanged);

// The point is converted from top-left units once, outside the loop, so just the raycast is timed.
void BM_RaycastCell(benchmark::State& state) {
    Shop shop;
    Vec2 p = CanvasFromTopLeft(shop.cellCentre);
    for (auto _ : state) benchmark::DoNotOptimize(shop.events->RaycastTop(p));
}
BENCHMARK(BM_RaycastCell);

// Down and up land on the same spot of one cell within a single frame. QueuePointer takes the
// top-left units as stored, while RaycastTop above needs the converted point.
void BM_PressRelease(benchmark::State& state) {
    Shop shop;
    Vec2 c = shop.cellCentre;
    for (auto _ : state) {
        // The game's queue, drained as a frame's start drains it.
        shop.events->QueuePointer(PointerKind::Down, c.x, c.y);
        shop.events->QueuePointer(PointerKind::Up, c.x, c.y);
        shop.events->BeginFrame();
    }
}
BENCHMARK(BM_PressRelease);

// One list serves all passes, emptied before each build, so the counter at the end reports the
// commands of a single build. `shop` is not named again but has to stay alive, as its canvas is
// what gets drawn.
void BM_DrawList(benchmark::State& state) {
    Shop shop;
    UiDrawList list;
    for (auto _ : state) {
        list.Clear();
        BuildUiDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    state.counters["commands"] = static_cast<double>(list.commands.size());
}
BENCHMARK(BM_DrawList);

}  // namespace

BENCHMARK_MAIN();
