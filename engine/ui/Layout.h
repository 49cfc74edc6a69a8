// Automatic placement of children: the layout-element marker and the layout groups (grid,
// horizontal and vertical rows). A group places its active children that are not marked
// ignoreLayout, in child order; it runs in the canvas's layout pass (Canvas::UpdateLayout,
// run by the event system every frame and before drawing) or when Arrange() is called.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace wm {

// Marks a layout item; with ignoreLayout the groups leave the object where it is.
class LayoutElement : public Behaviour {
  public:
    bool ignoreLayout = false;
};

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;  // interface units
};

// Where the block of children sits inside the group's rect when it is smaller.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class LayoutGroup : public Behaviour {
  public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children now (also called by the layout pass).
    virtual void Arrange() = 0;
    // The active children this group places, in child order.
    std::vector<RectTransform*> LayoutChildren() const;
    // Size the children need, padding included (for sizing the group's own rect).
    virtual Vec2 PreferredSize() const = 0;

  protected:
    // Offset of a block of `size` inside the padded rect for the alignment (from top-left,
    // y down).
    Vec2 AlignedStart(Vec2 size) const;
};

// Cells of one size in rows and columns (the shop's pages and the pages of cells).
class GridLayoutGroup : public LayoutGroup {
  public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize{100, 100};  // interface units
    Vec2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;  // fill rows first (Horizontal) or columns first
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;  // columns or rows for the fixed constraints (at least 1)

    void Arrange() override;
    Vec2 PreferredSize() const override;
    // Columns and rows used for `n` children with the current rect.
    void GridShape(int n, int& columns, int& rows) const;
};

// Children side by side (Horizontal) or stacked (Vertical) at their own sizes.
class LinearLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    void Arrange() override;
    Vec2 PreferredSize() const override;

  protected:
    explicit LinearLayoutGroup(bool vertical) : vertical_(vertical) {}

  private:
    bool vertical_;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
  public:
    HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
};
class VerticalLayoutGroup : public LinearLayoutGroup {
  public:
    VerticalLayoutGroup() : LinearLayoutGroup(true) {}
};

}  // namespace wm
