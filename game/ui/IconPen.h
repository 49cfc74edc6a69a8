// Drawing in icon units: 0..100 across the picture, y down, over a Painter.
#pragma once

#include "engine/graphics/Image.h"

namespace wm {

struct IconPen {
    Painter& p;
    float u;  // pixels per icon unit
    Color ink = Color::white();
    Vec2 P(float x, float y) const { return {x * u, y * u}; }
    float S(float v) const { return v * u; }
    void Line(float x0, float y0, float x1, float y1, float w) {
        p.Line(P(x0, y0), P(x1, y1), S(w), ink);
    }
};

}  // namespace wm
