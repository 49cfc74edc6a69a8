/*
 * Draws the interface icons from simple shapes and hands them out as sprites. IconSprite keeps one
 * sprite per icon and gives its texture a callback that runs DrawIcon. DrawIcon sets up a pen
 * scaled to the picture size and picks the drawing function for the icon. The drawing functions
 * work in units of a hundredth of the picture's side, with y pointing down, so one set of
 * coordinates serves every size.
 */
#include "game/screens/Icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "game/screens/IconPen.h"
#include "game/screens/Theme.h"

namespace wm {

namespace {

// Derived from Star, so Star must stay the last enumerator; the name table and the sprite cache
// take their size from this.
constexpr int kIconCount = static_cast<int>(Icon::Star) + 1;

using Pen = IconPen;

void Gear(Pen& g) {
    Vec2 c = g.P(50, 50);
    g.p.FillCircle(c, g.S(29), g.ink);
    for (int i = 0; i < 8; ++i) {
        float a = i * 45.f * kDeg2Rad;
        auto at = [&](float r, float da) {
            return Vec2{c.x + g.S(r) * std::cos(a + da), c.y + g.S(r) * std::sin(a + da)};
        };
        // The tooth's foot, at radius 26, lies inside the disc of radius 29, so no gap shows
        // between them. The half width narrows from 0.32 to 0.19 radians towards the tip.
        Vec2 tooth[4] = {at(26, -0.32f), at(41, -0.19f), at(41, 0.19f), at(26, 0.32f)};
        g.p.FillPolygon(tooth, g.ink);
    }
    // The hole comes last, because the disc would cover it if it were drawn afterwards.
    g.p.EraseCircle(c, g.S(12));
}

void Cart(Pen& g) {
    Vec2 handle[4] = {g.P(8, 20), g.P(19, 20), g.P(31, 64), g.P(78, 64)};
    g.p.Polyline(handle, g.S(7), g.ink);
    Vec2 basket[4] = {g.P(21, 28), g.P(88, 28), g.P(80, 56), g.P(28, 56)};
    g.p.FillPolygon(basket, g.ink);
    g.p.FillCircle(g.P(37, 80), g.S(7.5f), g.ink);
    g.p.FillCircle(g.P(73, 80), g.S(7.5f), g.ink);
}

void Speaker(Pen& g) {
    g.p.FillRoundRect({g.S(12), g.S(37), g.S(20), g.S(26)}, g.S(3), g.ink);
    Vec2 cone[4] = {g.P(28, 38), g.P(52, 20), g.P(52, 80), g.P(28, 62)};
    g.p.FillPolygon(cone, g.ink);
    // Both waves share a centre and reach 50 degrees to either side of the x axis, so they open
    // away from the cone.
    g.p.Arc(g.P(56, 50), g.S(14), -50.f, 50.f, g.S(7), g.ink);
    g.p.Arc(g.P(56, 50), g.S(28), -50.f, 50.f, g.S(7), g.ink);
}

void MusicNote(Pen& g) {
    g.p.FillEllipse(g.P(30, 74), {g.S(13), g.S(9.5f)}, g.ink, -22.f);
    g.p.FillEllipse(g.P(70, 66), {g.S(13), g.S(9.5f)}, g.ink, -22.f);
    g.Line(40, 72, 40, 24, 7);
    g.Line(80, 64, 80, 16, 7);
    Vec2 beam[4] = {g.P(36.5f, 20), g.P(83.5f, 11), g.P(83.5f, 26), g.P(36.5f, 35)};
    g.p.FillPolygon(beam, g.ink);
}

void Vibration(Pen& g) {
    g.p.StrokeRoundRect({g.S(34), g.S(16), g.S(32), g.S(68)}, g.S(8), g.S(7), g.ink);
    g.p.FillRoundRect({g.S(44), g.S(71), g.S(12), g.S(5)}, g.S(2.5f), g.ink);
    for (float side : {-1.f, 1.f}) {
        // The left zigzag runs between x 21 and 12 and the right one between 79 and 88, mirrored
        // about the body, which spans 34 to 66.
        float x0 = 50 + side * 29, x1 = 50 + side * 38;
        Vec2 zig[5] = {g.P(x0, 30), g.P(x1, 40), g.P(x0, 50), g.P(x1, 60), g.P(x0, 70)};
        g.p.Polyline(zig, g.S(6), g.ink);
    }
}

void Close(Pen& g) {
    g.Line(30, 30, 70, 70, 13);
    g.Line(70, 30, 30, 70, 13);
}

void Restart(Pen& g) {
    Vec2 c = g.P(50, 52);
    float r = g.S(27);
    // The end angle is below the start, so the arc runs on through 360: from 300 to 570, which is
    // 270 degrees, leaving a gap at the upper left.
    g.p.Arc(c, r, 300.f, 210.f, g.S(11), g.ink);
    // Arrow head at the start of the sweep, pointing back along it (anticlockwise).
    float a = 300.f * kDeg2Rad;
    Vec2 at{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    // At 300 degrees this is about (-0.87, -0.5), up and to the left, so the head points into the
    // gap.
    Vec2 tangent{std::sin(a), -std::cos(a)};  // anticlockwise on a y-down picture
    Vec2 normal{std::cos(a), std::sin(a)};
    Vec2 head[3] = {at + tangent * g.S(16), at + normal * g.S(15) - tangent * g.S(4),
                    at - normal * g.S(15) - tangent * g.S(4)};
    g.p.FillPolygon(head, g.ink);
}

void Back(Pen& g) {
    Vec2 arrow[3] = {g.P(56, 22), g.P(28, 50), g.P(56, 78)};
    g.p.Polyline(arrow, g.S(13), g.ink);
    g.Line(32, 50, 76, 50, 13);
}

// Expects c in pixels, already mapped by P, but outer and inner in icon units, which are scaled
// here. The color is a parameter because the coin's star does not use the pen's ink.
void Star(Pen& g, Vec2 c, float outer, float inner, Color color) {
    std::array<Vec2, 10> pts;
    for (int i = 0; i < 10; ++i) {
        // Begins at -90 degrees, which is straight up with y down, and steps by 36. Even points
        // take the outer radius and odd ones the inner, which makes five tips.
        float a = (-90.f + i * 36.f) * kDeg2Rad;
        float r = (i % 2 == 0) ? outer : inner;
        pts[static_cast<size_t>(i)] = {c.x + g.S(r) * std::cos(a), c.y + g.S(r) * std::sin(a)};
    }
    g.p.FillPolygon(pts, color);
}

// Uses theme golds and ignores the pen's ink. The face sits 3 units higher than the dark disc and
// is 3 smaller in radius, so both tops meet at y 4 while 6 units of the disc show below, from 90
// to 96.
void Coin(Pen& g) {
    Vec2 c = g.P(50, 50);
    g.p.FillCircle(c, g.S(46), theme::kGoldDeep);
    g.p.FillCircle(g.P(50, 47), g.S(43),
                   Paint::Vertical(Color::Hex(0xFFE27A), theme::kGold, g.S(5), g.S(90)));
    g.p.Ring(g.P(50, 47), g.S(32), g.S(4.5f), theme::kGoldDeep);
    Star(g, g.P(50, 48), 20, 9, theme::kGoldDeep);
}

void Gift(Pen& g) {
    g.p.FillRoundRect({g.S(16), g.S(44), g.S(68), g.S(44)}, g.S(6), g.ink);
    g.p.FillRoundRect({g.S(10), g.S(30), g.S(80), g.S(16)}, g.S(5), g.ink);
    // The loops of the bow also pass through 360, from 90 to 380 and from 160 to 450, so their
    // gaps face each other above the middle of the lid.
    g.p.Arc(g.P(38, 24), g.S(9), 90.f, 20.f, g.S(6), g.ink);
    g.p.Arc(g.P(62, 24), g.S(9), 160.f, 90.f, g.S(6), g.ink);
}

}  // namespace

std::string_view Name(Icon icon) {
    // Indexed by enumerator value, so the order must follow Icon. The size is fixed by kIconCount,
    // so a forgotten entry would compile and leave the last name empty.
    static constexpr std::array<std::string_view, kIconCount> names{
        "gear",    "cart", "speaker", "music", "vibration", "close",
        "restart", "back", "coin",    "gift",  "star"};
    int i = static_cast<int>(icon);
    return i >= 0 && i < kIconCount ? names[static_cast<size_t>(i)] : "?";
}

ImageRGBA DrawIcon(Icon icon, int pixels, Color ink) {
    // Smaller requests, zero and negative ones included, give a 16 pixel picture, so the result
    // can be larger than asked for.
    pixels = std::max(16, pixels);
    ImageRGBA img(pixels, pixels);
    Painter p(img);
    // At 128 pixels the scale is 1.28, so a length of 50 units becomes 64 pixels.
    Pen g{p, pixels / 100.f, ink};
    switch (icon) {
        case Icon::Gear:
            Gear(g);
            break;
        case Icon::Cart:
            Cart(g);
            break;
        case Icon::Speaker:
            Speaker(g);
            break;
        case Icon::MusicNote:
            MusicNote(g);
            break;
        case Icon::Vibration:
            Vibration(g);
            break;
        case Icon::Close:
            Close(g);
            break;
        case Icon::Restart:
            Restart(g);
            break;
        case Icon::Back:
            Back(g);
            break;
        case Icon::Coin:
            Coin(g);
            break;
        case Icon::Gift:
            Gift(g);
            break;
        case Icon::Star:
            Star(g, g.P(50, 52), 46, 20, ink);
            break;
    }
    return img;
}

Sprite IconSprite(Icon icon) {
    static std::array<Sprite, kIconCount> cache;
    int i = static_cast<int>(icon);
    // Guards the cache index; a value outside the enumeration gets an empty sprite.
    if (i < 0 || i >= kIconCount) return {};
    Sprite& s = cache[static_cast<size_t>(i)];
    // Only an empty slot is filled, so later requests reuse the sprite. The callback captures the
    // icon by value because it may run after this call has returned.
    if (!s)
        s = Sprite::Whole(Texture::CreateLazy(
            theme::kIconPixels, theme::kIconPixels,
            [icon] { return DrawIcon(icon, theme::kIconPixels); }, {},
            "icon-" + std::string(Name(icon))));
    return s;
}

}  // namespace wm
