// Turns the live interface into the renderer's 2D draw list (engine/graphics/RenderTypes.h):
// every active root canvas, lowest sorting order first, each in hierarchy order (parents
// before children, earlier siblings first). Commands are in top-left-origin canvas units, y
// down; pure translations are folded into the rects, anything rotated or scaled keeps its
// transform. Input-blocking groups multiply alpha, pressed buttons shrink, scroll views clip
// their content. GL-free.
#pragma once

#include "engine/graphics/RenderTypes.h"

namespace wm {

class Canvas;

// Appends the interface to `out` (which it does not clear). With updateLayout the canvases'
// layout groups run first.
void BuildUiDrawList(UiDrawList& out, bool updateLayout = true);
// Appends one canvas and everything under it.
void AppendCanvas(Canvas& canvas, UiDrawList& out);

}  // namespace wm
