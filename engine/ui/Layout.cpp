/*
 * Computes where a group's children go and writes the result into their RectTransforms. Arrange
 * gathers the items through LayoutChildren, measures the block they form, asks AlignedStart for
 * its corner, then hands each item to PlaceTopLeft, working in top-left, y-down offsets until that
 * last step. PreferredSize repeats the measuring without moving anything, so the two must stay in
 * agreement. No results are kept between calls: the group's rect and, for rows, the children's
 * sizes must be current beforehand.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

namespace wm {

namespace {
constexpr int kMaxCount = 100000;  // keeps the grid arithmetic far from overflow

// Rounds up, so a partly filled line counts as a whole one: 7 items in lines of 3 give 3.
int CeilDiv(int n, int d) { return d <= 0 ? n : (n + d - 1) / d; }

// Puts `c` with its top-left corner at `topLeft` (offset from the parent's top-left, y down).
void PlaceTopLeft(RectTransform& c, Vec2 topLeft, Vec2 size) {
    Vec2 pv = c.pivot();
    // Anchors at the parent's top-left, where y runs up, hence the negation. The offset goes to
    // the child's pivot: a 100 x 100 child with a centred pivot at (10, 20) gets (60, -70).
    c.Place({0, 1}, pv, {topLeft.x + pv.x * size.x, -(topLeft.y + (1 - pv.y) * size.y)}, size);
}

// Horizontal and vertical share of the free space for an alignment.
Vec2 AlignFactors(TextAnchor a) {
    // Relies on TextAnchor listing three columns per row, top to bottom: LowerCenter is 7, so
    // column 1, row 2, giving (0.5, 1).
    int i = static_cast<int>(a);
    const int col = i % 3, row = i / 3;
    return {static_cast<float>(col) * 0.5f, static_cast<float>(row) * 0.5f};
}
}  // namespace

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (Transform* t : transform().children()) {
        auto* rt = AsRect(*t);
        // Looks at the child's own active flag, so an inactive ancestor does not empty the list.
        if (!rt || !t->gameObject().activeSelf()) continue;
        LayoutElement* e = rt->parts().element;
        // A disabled LayoutElement has no say; its object is placed as usual.
        if (e && e->enabled() && e->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

Vec2 LayoutGroup::AlignedStart(Vec2 size) const {
    auto* rt = AsRect(transform());
    Rect r = rt ? rt->rect() : Rect{};
    Vec2 room{r.width - padding.left - padding.right, r.height - padding.top - padding.bottom};
    Vec2 f = AlignFactors(childAlignment);
    // A block larger than the room makes the difference negative and overflows by the same share:
    // 300 in 200, centred, starts 50 before the padding.
    return {padding.left + (room.x - size.x) * f.x, padding.top + (room.y - size.y) * f.y};
}

// ---- grid ----

void GridLayoutGroup::GridShape(int n, int& columns, int& rows) const {
    // At least 1, because Arrange divides by the resulting columns or rows.
    int count = std::clamp(constraintCount, 1, kMaxCount);
    n = std::clamp(n, 0, kMaxCount);
    auto fit = [](float room, float cell, float gap) {
        float step = cell + gap;
        // Without a positive step or a finite room no count can be derived, so everything goes on
        // one line.
        if (!(step > 0) || !std::isfinite(room)) return kMaxCount;
        // k cells have only k - 1 gaps, so one gap is added to the room: 320 with cells of 100 and
        // gaps of 10 gives 330 / 110 = 3. The small extra stops rounding from losing a cell that
        // fits exactly.
        float k = std::floor((room + gap + 0.001f) / step);
        return static_cast<int>(std::clamp(k, 1.f, static_cast<float>(kMaxCount)));
    };
    auto* rt = AsRect(transform());
    Rect r = rt ? rt->rect() : Rect{};
    switch (constraint) {
        case Constraint::FixedColumnCount:
            columns = count;
            rows = std::max(1, CeilDiv(n, columns));
            break;
        case Constraint::FixedRowCount:
            rows = count;
            columns = std::max(1, CeilDiv(n, rows));
            break;
        case Constraint::Flexible:
            if (startAxis == Axis::Horizontal) {
                columns = fit(r.width - padding.left - padding.right, cellSize.x, spacing.x);
                rows = std::max(1, CeilDiv(n, columns));
            } else {
                rows = fit(r.height - padding.top - padding.bottom, cellSize.y, spacing.y);
                columns = std::max(1, CeilDiv(n, rows));
            }
            break;
    }
}

void GridLayoutGroup::Arrange() {
    auto items = LayoutChildren();
    int n = static_cast<int>(std::min<size_t>(items.size(), kMaxCount));
    if (n == 0) return;
    int cols, rows;
    GridShape(n, cols, rows);
    bool rowsFirst = startAxis == Axis::Horizontal;
    // Counts the lines really occupied, so alignment works on the visible block: 2 items in a
    // 5-column grid filled by rows are centred as 2 columns.
    int usedCols = rowsFirst ? std::min(cols, n) : CeilDiv(n, rows);
    int usedRows = rowsFirst ? CeilDiv(n, cols) : std::min(rows, n);
    Vec2 block{usedCols * cellSize.x + (usedCols - 1) * spacing.x,
               usedRows * cellSize.y + (usedRows - 1) * spacing.y};
    Vec2 start = AlignedStart(block);
    bool flipX = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
    bool flipY = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
    for (int i = 0; i < n; ++i) {
        int col = rowsFirst ? i % cols : i / rows;
        int row = rowsFirst ? i / cols : i % rows;
        // Mirrors within the occupied block, so with 3 columns item 0 lands in column 2 and a
        // short last row hugs the right edge.
        if (flipX) col = usedCols - 1 - col;
        if (flipY) row = usedRows - 1 - row;
        Vec2 at{start.x + col * (cellSize.x + spacing.x), start.y + row * (cellSize.y + spacing.y)};
        PlaceTopLeft(*items[static_cast<size_t>(i)], at, cellSize);
    }
}

Vec2 GridLayoutGroup::PreferredSize() const {
    int n = static_cast<int>(std::min<size_t>(LayoutChildren().size(), kMaxCount));
    // With no children GridShape is skipped and the result is the padding alone.
    int cols = 1, rows = 1;
    if (n > 0) GridShape(n, cols, rows);
    bool rowsFirst = startAxis == Axis::Horizontal;
    int usedCols = n == 0 ? 0 : rowsFirst ? std::min(cols, n) : CeilDiv(n, rows);
    int usedRows = n == 0 ? 0 : rowsFirst ? CeilDiv(n, cols) : std::min(rows, n);
    return {padding.left + padding.right + usedCols * cellSize.x +
                std::max(0, usedCols - 1) * spacing.x,
            padding.top + padding.bottom + usedRows * cellSize.y +
                std::max(0, usedRows - 1) * spacing.y};
}

// ---- rows ----

void LinearLayoutGroup::Arrange() {
    auto items = LayoutChildren();
    // Also keeps size() - 1 below from wrapping around on an empty list.
    if (items.empty()) return;
    Vec2 block{};
    for (auto* c : items) {
        Vec2 s = c->rect().size();
        if (vertical_) {
            block.x = std::max(block.x, s.x);
            block.y += s.y;
        } else {
            block.x += s.x;
            block.y = std::max(block.y, s.y);
        }
    }
    float gaps = spacing * static_cast<float>(items.size() - 1);
    (vertical_ ? block.y : block.x) += gaps;
    Vec2 start = AlignedStart(block);
    Vec2 f = AlignFactors(childAlignment);
    float run = 0;
    for (auto* c : items) {
        Vec2 s = c->rect().size();
        // Across the run each child is aligned within the block, whose width or height is that of
        // the largest child: a 60-wide child in a 100-wide centred column is inset by 20.
        Vec2 at = vertical_ ? Vec2{start.x + (block.x - s.x) * f.x, start.y + run}
                            : Vec2{start.x + run, start.y + (block.y - s.y) * f.y};
        PlaceTopLeft(*c, at, s);
        run += (vertical_ ? s.y : s.x) + spacing;
    }
}

Vec2 LinearLayoutGroup::PreferredSize() const {
    auto items = LayoutChildren();
    Vec2 block{};
    for (auto* c : items) {
        Vec2 s = c->rect().size();
        if (vertical_) {
            block.x = std::max(block.x, s.x);
            block.y += s.y;
        } else {
            block.x += s.x;
            block.y = std::max(block.y, s.y);
        }
    }
    if (!items.empty()) (vertical_ ? block.y : block.x) += spacing * (items.size() - 1);
    return {block.x + padding.left + padding.right, block.y + padding.top + padding.bottom};
}

}  // namespace wm
