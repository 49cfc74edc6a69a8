/*
 * Draws shapes by signed distance: a fill or stroke comes down to a bounding box plus a function
 * giving a pixel centre its distance to the outline, negative inside. FillSdf turns that distance
 * into coverage and blends the paint over the picture, so clipping, edge softness and blending are
 * settled in one place. The helpers in the unnamed namespace do the distance and angle arithmetic.
 * Clear and EraseCircle bypass this path, the one overwriting pixels and the other lowering their
 * alpha. Shapes blend into the target at once, so the order of calls decides what lies on top.
 */
#include "engine/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wm {

namespace {

// Pictures larger than this per side are refused: they are bugs, not art.
constexpr int kMaxSide = 8192;

// NaN and out-of-range values end up as 0 or 255, never in an undefined conversion.
uint8_t ToByte(float v) {
    // Written as a negated comparison because NaN fails every comparison and so lands here too.
    if (!(v > 0.f)) return 0;
    if (v >= 1.f) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.f));
}

// Pixel index for a float coordinate, clamped to 0..limit before conversion.
int ClampToPixels(float v, int limit) {
    if (!(v > 0.f)) return 0;
    // The limit itself is a valid result, as FillSdf uses it as an exclusive end.
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int>(v);
}

// Projects p onto the segment and clamps the position h to its ends. With a = (0, 0), b = (10, 0)
// and p = (13, 4), h is cut from 1.3 to 1 and the distance is 5. A segment of almost no length
// uses h = 0, which avoids a division by zero and measures to a.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa = p - a, ba = b - a;
    float len2 = ba.sqrMagnitude();
    float h = len2 > 1e-12f ? std::clamp((pa.x * ba.x + pa.y * ba.y) / len2, 0.f, 1.f) : 0.f;
    return (pa - ba * h).magnitude();
}

// Measures to the rectangle shrunk by the radius, then subtracts the radius to round the corners.
// At the centre of a 20 x 10 box with radius 3, qx is -7 and qy is -2, so the result is -2 - 3 =
// -5, the distance to the nearest side. The size must not be negative, or std::clamp would get a
// lower bound above its upper one.
float RoundRectDistance(Vec2 p, Rect2D r, float radius) {
    Vec2 half{r.w * 0.5f, r.h * 0.5f};
    radius = std::clamp(radius, 0.f, std::min(half.x, half.y));
    Vec2 c = r.center();
    float qx = std::fabs(p.x - c.x) - (half.x - radius);
    float qy = std::fabs(p.y - c.y) - (half.y - radius);
    float outside = Vec2{std::max(qx, 0.f), std::max(qy, 0.f)}.magnitude();
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

// Angle of `d` in degrees, 0..360, clockwise on the picture.
float AngleOf(Vec2 d) {
    float a = std::atan2(d.y, d.x) * kRad2Deg;
    return a < 0 ? a + 360.f : a;
}

// True when angle `a` lies on the clockwise sweep from `start` spanning `sweep` degrees.
bool InSweep(float a, float start, float sweep) {
    // fmod keeps the sign of its first argument, hence the added turn. For a = 10 and start = 350
    // it gives -340, which becomes 20 degrees into the sweep.
    float rel = std::fmod(a - start, 360.f);
    if (rel < 0) rel += 360.f;
    return rel <= sweep;
}

Vec2 OnCircle(Vec2 c, float r, float deg) {
    return {c.x + r * std::cos(deg * kDeg2Rad), c.y + r * std::sin(deg * kDeg2Rad)};
}

}  // namespace

ImageRGBA::ImageRGBA(int w, int h, Color fill) {
    // A refused size leaves width and height at 0, so empty() holds and pixel access finds nothing
    // in range.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
    width = w;
    height = h;
    pixels.resize(static_cast<size_t>(w) * h * 4);
    uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < pixels.size(); i += 4) std::copy(px, px + 4, pixels.begin() + i);
}

Color ImageRGBA::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void ImageRGBA::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
}

Color Paint::At(float y) const {
    // Equal y0 and y1 would divide by zero below, so such a gradient paints its top colour
    // throughout.
    if (top == bottom || y1 == y0) return top;
    float t = Clamp01((y - y0) / (y1 - y0));
    return {Lerp(top.r, bottom.r, t), Lerp(top.g, bottom.g, t), Lerp(top.b, bottom.b, t),
            Lerp(top.a, bottom.a, t)};
}

// The distance function must be in pixels near the outline, since the edge ramp is one pixel wide.
// Bounds that are too small cut the shape off, while larger ones only cost time.
template <class Sdf>
void Painter::FillSdf(Rect2D bounds, const Paint& paint, Sdf&& sdf) {
    if (img_.empty()) return;
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.w) ||
        !std::isfinite(bounds.h))
        return;
    // One pixel of margin for the anti-aliased edge.
    int x0 = ClampToPixels(std::floor(bounds.x - 1), img_.width);
    int y0 = ClampToPixels(std::floor(bounds.y - 1), img_.height);
    int x1 = ClampToPixels(std::ceil(bounds.xMax() + 1), img_.width);
    int y1 = ClampToPixels(std::ceil(bounds.yMax() + 1), img_.height);
    for (int y = y0; y < y1; ++y) {
        float py = y + 0.5f;
        // Paint varies only with height, so one lookup serves the whole row.
        Color c = paint.At(py);
        for (int x = x0; x < x1; ++x) {
            float d = sdf(Vec2{x + 0.5f, py});
            // Coverage falls from 1 at half a pixel inside the outline to 0 at half a pixel
            // outside; a centre exactly on the outline gets 0.5.
            float cover = std::clamp(0.5f - d, 0.f, 1.f);
            if (!(cover > 0.f)) continue;  // also skips NaN distances
            float sa = c.a * cover;
            uint8_t* p = &img_.pixels[(static_cast<size_t>(y) * img_.width + x) * 4];
            float da = p[3] / 255.f;
            // Source-over for straight alpha: colours are weighted by their alphas and divided by
            // the resulting alpha. Half coverage of an opaque colour on a transparent pixel gives
            // oa = 0.5 and k = 0, so the stored colour stays undimmed and only alpha is halved.
            float oa = sa + da * (1.f - sa);
            // Nothing visible in either layer; going on would divide by zero.
            if (oa <= 0.f) continue;
            float k = da * (1.f - sa);
            p[0] = ToByte((c.r * sa + p[0] / 255.f * k) / oa);
            p[1] = ToByte((c.g * sa + p[1] / 255.f * k) / oa);
            p[2] = ToByte((c.b * sa + p[2] / 255.f * k) / oa);
            p[3] = ToByte(oa);
        }
    }
}

// Replaces all four channels without blending, so a transparent colour really empties the picture.
void Painter::Clear(Color c) {
    uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    for (size_t i = 0; i + 3 < img_.pixels.size(); i += 4)
        std::copy(px, px + 4, img_.pixels.begin() + i);
}

void Painter::FillRect(Rect2D r, const Paint& paint) { FillRoundRect(r, 0.f, paint); }

void Painter::FillRoundRect(Rect2D r, float radius, const Paint& paint) {
    if (r.w <= 0 || r.h <= 0) return;
    FillSdf(r, paint, [&](Vec2 p) { return RoundRectDistance(p, r, radius); });
}

void Painter::StrokeRoundRect(Rect2D r, float radius, float width, const Paint& paint) {
    if (r.w <= 0 || r.h <= 0 || width <= 0) return;
    float hw = width * 0.5f;
    Rect2D outer{r.x - hw, r.y - hw, r.w + width, r.h + width};
    // The absolute value folds inside and outside together, leaving a band of half the width on
    // either side of the edge. The box is grown by the same half width so that the outer part is
    // not cut off.
    FillSdf(outer, paint, [&](Vec2 p) { return std::fabs(RoundRectDistance(p, r, radius)) - hw; });
}

void Painter::FillCircle(Vec2 c, float radius, const Paint& paint) {
    if (radius <= 0) return;
    FillSdf({c.x - radius, c.y - radius, radius * 2, radius * 2}, paint,
            [&](Vec2 p) { return (p - c).magnitude() - radius; });
}

void Painter::Ring(Vec2 c, float radius, float width, const Paint& paint) {
    if (radius <= 0 || width <= 0) return;
    float outer = radius + width * 0.5f;
    FillSdf({c.x - outer, c.y - outer, outer * 2, outer * 2}, paint,
            [&](Vec2 p) { return std::fabs((p - c).magnitude() - radius) - width * 0.5f; });
}

void Painter::FillEllipse(Vec2 c, Vec2 radii, const Paint& paint, float rotationDeg) {
    if (radii.x <= 0 || radii.y <= 0) return;
    float cs = std::cos(rotationDeg * kDeg2Rad), sn = std::sin(rotationDeg * kDeg2Rad);
    // A square of the longer semi-axis holds the ellipse at any rotation.
    float ext = std::max(radii.x, radii.y);
    FillSdf({c.x - ext, c.y - ext, ext * 2, ext * 2}, paint, [&](Vec2 p) {
        Vec2 d = p - c;
        // Turns the offset back by the rotation, so the rest can work along the ellipse's own
        // axes.
        Vec2 q{d.x * cs + d.y * sn, -d.x * sn + d.y * cs};
        // Distance estimate: the implicit value over its gradient length.
        float k0 = Vec2{q.x / radii.x, q.y / radii.y}.magnitude();
        // With equal radii the estimate is exact: radius 10 and a point 20 away give k0 = 2, k1 =
        // 0.2 and a distance of 10. At the centre both values vanish, so the case below returns
        // the depth directly instead of dividing 0 by 0.
        float k1 = Vec2{q.x / (radii.x * radii.x), q.y / (radii.y * radii.y)}.magnitude();
        if (k1 < 1e-8f) return -std::min(radii.x, radii.y);
        return k0 * (k0 - 1.f) / k1;
    });
}

void Painter::FillPolygon(std::span<const Vec2> pts, const Paint& paint) {
    if (pts.size() < 3) return;
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (auto p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    FillSdf({minX, minY, maxX - minX, maxY - minY}, paint, [&](Vec2 p) {
        float best = std::numeric_limits<float>::max();
        int winding = 0;
        for (size_t i = 0, n = pts.size(); i < n; ++i) {
            Vec2 a = pts[i], b = pts[(i + 1) % n];
            best = std::min(best, SegmentDistance(p, a, b));
            // The sign of cross tells on which side of the edge p lies. Upward and downward
            // crossings count in opposite directions, and each edge includes just one of its end
            // heights, so a corner level with p is not counted twice.
            float cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (a.y <= p.y) {
                if (b.y > p.y && cross > 0) ++winding;
            } else if (b.y <= p.y && cross < 0) {
                --winding;
            }
        }
        return winding != 0 ? -best : best;
    });
}

void Painter::Line(Vec2 a, Vec2 b, float width, const Paint& paint) {
    Vec2 pts[2] = {a, b};
    Polyline(pts, width, paint);
}

void Painter::Polyline(std::span<const Vec2> pts, float width, const Paint& paint) {
    if (pts.empty() || width <= 0) return;
    float hw = width * 0.5f;
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (auto p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    FillSdf({minX - hw, minY - hw, maxX - minX + width, maxY - minY + width}, paint, [&](Vec2 p) {
        // Starting from the first point makes a single point, which has no segments, come out as a
        // round dot.
        float best = (p - pts[0]).magnitude();
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            best = std::min(best, SegmentDistance(p, pts[i], pts[i + 1]));
        return best - hw;
    });
}

void Painter::Arc(Vec2 c, float radius, float startDeg, float endDeg, float width,
                  const Paint& paint) {
    if (radius <= 0 || width <= 0) return;
    float sweep = endDeg - startDeg;
    // An end before the start wraps through 0: from 350 to 10 the difference of -340 becomes a
    // sweep of 20.
    if (sweep < 0) sweep = std::fmod(sweep, 360.f) + 360.f;
    if (sweep >= 360.f) {
        Ring(c, radius, width, paint);
        return;
    }
    Vec2 e0 = OnCircle(c, radius, startDeg), e1 = OnCircle(c, radius, startDeg + sweep);
    float hw = width * 0.5f, outer = radius + hw;
    FillSdf({c.x - outer, c.y - outer, outer * 2, outer * 2}, paint, [&](Vec2 p) {
        Vec2 d = p - c;
        // Inside the sweep the arc is a piece of a ring; elsewhere the nearer end point decides,
        // which forms the round caps.
        if (InSweep(AngleOf(d), startDeg, sweep)) return std::fabs(d.magnitude() - radius) - hw;
        return std::min((p - e0).magnitude(), (p - e1).magnitude()) - hw;
    });
}

void Painter::FillPie(Vec2 c, float radius, float startDeg, float endDeg, const Paint& paint) {
    if (radius <= 0) return;
    float sweep = endDeg - startDeg;
    if (sweep < 0) sweep = std::fmod(sweep, 360.f) + 360.f;
    if (sweep >= 360.f) {
        FillCircle(c, radius, paint);
        return;
    }
    Vec2 e0 = OnCircle(c, radius, startDeg), e1 = OnCircle(c, radius, startDeg + sweep);
    // Only the wedge's own box: the centre, both ends and the circle's extremes inside the
    // sweep (a thin ray of a glow would otherwise shade its whole circle).
    float x0 = std::min({c.x, e0.x, e1.x}), x1 = std::max({c.x, e0.x, e1.x});
    float y0 = std::min({c.y, e0.y, e1.y}), y1 = std::max({c.y, e0.y, e1.y});
    for (float axis : {0.f, 90.f, 180.f, 270.f}) {
        // The curve can reach beyond both ends. From 350 to 10 degrees at radius 100 the ends lie
        // about 98.5 right of the centre, but the axis at 0 reaches 100.
        if (!InSweep(axis, startDeg, sweep)) continue;
        Vec2 e = OnCircle(c, radius, axis);
        x0 = std::min(x0, e.x), x1 = std::max(x1, e.x);
        y0 = std::min(y0, e.y), y1 = std::max(y1, e.y);
    }
    FillSdf({x0, y0, x1 - x0, y1 - y0}, paint, [&](Vec2 p) {
        Vec2 d = p - c;
        float circle = d.magnitude() - radius;
        float rays = std::min(SegmentDistance(p, c, e0), SegmentDistance(p, c, e1));
        float wedge = InSweep(AngleOf(d), startDeg, sweep) ? -rays : rays;
        // The larger of two distances is the intersection: a pixel must be within the circle and
        // between the rays.
        return std::max(circle, wedge);
    });
}

void Painter::EraseCircle(Vec2 c, float radius) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(radius)) return;
    int x0 = std::max(0, static_cast<int>(c.x - radius - 1));
    // These ends are inclusive, unlike those in FillSdf; an empty picture gives -1 and the loops
    // do not run.
    int x1 = std::min(img_.width - 1, static_cast<int>(c.x + radius + 1));
    int y0 = std::max(0, static_cast<int>(c.y - radius - 1));
    int y1 = std::min(img_.height - 1, static_cast<int>(c.y + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = (Vec2{x + 0.5f, y + 0.5f} - c).magnitude() - radius;
            // The reverse of the coverage in FillSdf: 0 well inside the hole, 1 outside, 0.5 on
            // its edge.
            float keep = std::clamp(0.5f + d, 0.f, 1.f);
            Color px = img_.GetPixel(x, y);
            img_.SetPixel(x, y, px.withAlpha(px.a * keep));
        }
}

}  // namespace wm
