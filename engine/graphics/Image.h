// CPU-side RGBA pictures and a small anti-aliased 2D painter. The game draws its emoji,
// icons and badges with code into these buffers; the renderer uploads them as textures.
// GL-free, so headless tests can draw and inspect pictures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace wm {

// Axis-aligned rectangle; x, y is the top-left corner (y grows downwards), w and h the size.
// Units depend on use: canvas units for the interface, pixels for pictures.
struct Rect2D {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const Rect2D&) const = default;
    constexpr float xMax() const { return x + w; }
    constexpr float yMax() const { return y + h; }
    constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h;
    }
};

// 8-bit RGBA picture, straight (not premultiplied) alpha, row 0 at the top.
struct ImageRGBA {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels{};  // width * height * 4 bytes

    ImageRGBA() = default;
    // A picture filled with `fill`; negative or absurd sizes give an empty picture.
    ImageRGBA(int w, int h, Color fill = Color::clear());
    bool empty() const { return width <= 0 || height <= 0; }
    // Pixel access; out-of-range reads give transparent black and writes are ignored.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
};

// Fill style: a solid colour, or a vertical gradient from `top` at y0 to `bottom` at y1
// (picture pixels). Built implicitly from a Color.
struct Paint {
    Color top = Color::white(), bottom = Color::white();
    float y0 = 0, y1 = 0;
    Paint() = default;
    Paint(Color c) : top(c), bottom(c) {}  // NOLINT: a colour is a solid paint
    static Paint Vertical(Color top, Color bottom, float y0, float y1) {
        Paint p;
        p.top = top, p.bottom = bottom, p.y0 = y0, p.y1 = y1;
        return p;
    }
    Color At(float y) const;
};

// Draws anti-aliased shapes onto an ImageRGBA (source-over blending). Coordinates are pixels
// with (0, 0) at the top-left corner of the top-left pixel; angles are degrees measured from +x
// turning clockwise on the picture (y points down). Holds a reference: the picture must outlive
// the painter.
class Painter {
  public:
    explicit Painter(ImageRGBA& target) : img_(target) {}

    void Clear(Color c);
    // Cuts an anti-aliased round hole into what was drawn (a gear's axle, a keyhole).
    void EraseCircle(Vec2 center, float radius);
    void FillRect(Rect2D r, const Paint& paint);
    void FillRoundRect(Rect2D r, float radius, const Paint& paint);
    // Outline of a rounded rectangle, `width` pixels wide centred on its edge.
    void StrokeRoundRect(Rect2D r, float radius, float width, const Paint& paint);
    void FillCircle(Vec2 center, float radius, const Paint& paint);
    // Ring centred on `radius`, `width` pixels wide.
    void Ring(Vec2 center, float radius, float width, const Paint& paint);
    // Ellipse with semi-axes `radii`, turned by `rotationDeg`.
    void FillEllipse(Vec2 center, Vec2 radii, const Paint& paint, float rotationDeg = 0);
    // Any simple or self-overlapping polygon (non-zero winding), corners in either order.
    void FillPolygon(std::span<const Vec2> points, const Paint& paint);
    // Line with round caps.
    void Line(Vec2 a, Vec2 b, float width, const Paint& paint);
    // Connected lines with round joins and caps.
    void Polyline(std::span<const Vec2> points, float width, const Paint& paint);
    // Circular arc from `startDeg` to `endDeg` (clockwise), round caps: smiles, brows, shackles.
    void Arc(Vec2 center, float radius, float startDeg, float endDeg, float width,
             const Paint& paint);
    // Filled pie slice from `startDeg` to `endDeg` (clockwise).
    void FillPie(Vec2 center, float radius, float startDeg, float endDeg, const Paint& paint);

  private:
    // Blends `paint` over every pixel of `bounds` with coverage from the signed distance
    // (pixels, negative inside) that `sdf` gives for the pixel centre.
    template <class Sdf>
    void FillSdf(Rect2D bounds, const Paint& paint, Sdf&& sdf);

    ImageRGBA& img_;
};

}  // namespace wm
