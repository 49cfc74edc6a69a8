/*
 * Paints the shop and gift pictures from simple shapes. DrawShopIcon paints one icon at once, laid
 * out on a grid of 100 by 100 units that the pen scales to pixels. The sprite functions instead
 * hand Make a painting function to be run later and keep the sprite in a static, so repeated calls
 * share it. Later shapes cover earlier ones, so the order of the calls is part of the picture.
 */
#include "game/shop/ShopArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "game/ui/IconPen.h"
#include "game/ui/Theme.h"

namespace wm {

namespace {

constexpr int kIconPixels = 192;

using Pen = IconPen;

void Lock(Pen& g, ImageRGBA& img) {
    // The arc ends at x = 33 and 67, y = 40; the two lines carry it down to 50, inside the body
    // that starts at 47, so no gap shows.
    g.p.Arc(g.P(50, 40), g.S(17), 180.f, 360.f, g.S(9), g.ink);
    g.p.Line(g.P(33, 40), g.P(33, 50), g.S(9), g.ink);
    g.p.Line(g.P(67, 40), g.P(67, 50), g.S(9), g.ink);
    g.p.FillRoundRect({g.S(22), g.S(47), g.S(56), g.S(42)}, g.S(8), g.ink);
    g.p.EraseCircle(g.P(50, 63), g.S(6));
    Vec2 slot[4] = {g.P(47.5f, 64), g.P(52.5f, 64), g.P(53.5f, 77), g.P(46.5f, 77)};
    // The lower part of the keyhole is painted into a scratch image whose alpha serves as a
    // cutting mask. Scaling by 1 - cut keeps the edge smooth: where the mask is 0.25, an opaque
    // pixel keeps 0.75.
    ImageRGBA hole(img.width, img.height);
    Painter hp(hole);
    hp.FillPolygon(slot, Color::white());
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float cut = hole.GetPixel(x, y).a;
            if (cut <= 0) continue;
            Color px = img.GetPixel(x, y);
            img.SetPixel(x, y, px.withAlpha(px.a * (1.f - cut)));
        }
}

void Tick(Pen& g) {
    Vec2 pts[3] = {g.P(24, 53), g.P(42, 70), g.P(77, 32)};
    g.p.Polyline(pts, g.S(13), g.ink);
}

void Video(Pen& g) {
    g.p.FillRoundRect({g.S(12), g.S(30), g.S(54), g.S(40)}, g.S(9), g.ink);
    Vec2 lens[4] = {g.P(70, 42), g.P(88, 31), g.P(88, 69), g.P(70, 58)};
    g.p.FillPolygon(lens, g.ink);
}

void Arrow(Pen& g, bool right) {
    // The sign mirrors the shape about x = 50: the right arrow runs 38, 64, 38 and the left one
    // 62, 36, 62.
    float s = right ? 1.f : -1.f;
    Vec2 pts[3] = {g.P(50 - s * 12, 24), g.P(50 + s * 14, 50), g.P(50 - s * 12, 76)};
    g.p.Polyline(pts, g.S(14), g.ink);
}

void Dice(Pen& g) {
    g.p.StrokeRoundRect({g.S(18), g.S(18), g.S(64), g.S(64)}, g.S(14), g.S(8), g.ink);
    for (Vec2 pip : {Vec2{35, 35}, Vec2{65, 35}, Vec2{50, 50}, Vec2{35, 65}, Vec2{65, 65}})
        g.p.FillCircle(g.P(pip.x, pip.y), g.S(6.5f), g.ink);
}

void BallIcon(Pen& g) {
    g.p.FillCircle(g.P(50, 50), g.S(34), g.ink);
    // A curved seam cut out of the ball.
    for (int i = 0; i <= 40; ++i) {
        // The discs run from 200 to 340 degrees on a circle of radius 46 around (80, 64).
        // Neighbours lie about 2.8 units apart, less than their radius of 3.2, so they merge into
        // one groove.
        float a = (200.f + i * 3.5f) * kDeg2Rad;
        g.p.EraseCircle(g.P(50 + 46 * std::cos(a) + 30, 50 + 46 * std::sin(a) + 14), g.S(3.2f));
    }
}

void Paw(Pen& g) {
    g.p.FillEllipse(g.P(50, 64), {g.S(20), g.S(16)}, g.ink);
    g.p.FillEllipse(g.P(27, 43), {g.S(8), g.S(10)}, g.ink, -20.f);
    g.p.FillEllipse(g.P(41, 29), {g.S(8), g.S(11)}, g.ink, -8.f);
    g.p.FillEllipse(g.P(59, 29), {g.S(8), g.S(11)}, g.ink, 8.f);
    g.p.FillEllipse(g.P(73, 43), {g.S(8), g.S(10)}, g.ink, 20.f);
}

void GiftIcon(Pen& g) {
    g.p.FillRoundRect({g.S(18), g.S(44), g.S(64), g.S(42)}, g.S(6), g.ink);
    g.p.FillRoundRect({g.S(13), g.S(31), g.S(74), g.S(15)}, g.S(5), g.ink);
    g.p.Ring(g.P(40, 25), g.S(9), g.S(6), g.ink);
    g.p.Ring(g.P(60, 25), g.S(9), g.S(6), g.ink);
}

// Painted the first time the picture is on screen: a shop or gift screen never opened costs
// neither the painting nor the pixels.
Sprite Make(int w, int h, std::function<ImageRGBA()> draw, const char* name) {
    return Sprite::Whole(Texture::CreateLazy(w, h, std::move(draw), {}, name));
}

}  // namespace

ImageRGBA DrawShopIcon(ShopIcon icon, int pixels) {
    pixels = std::max(16, pixels);
    ImageRGBA img(pixels, pixels);
    Painter painter(img);
    // At 192 pixels one grid unit is 1.92 pixels.
    Pen g{painter, pixels / 100.f};
    switch (icon) {
        case ShopIcon::Lock:
            Lock(g, img);
            break;
        case ShopIcon::Tick:
            Tick(g);
            break;
        case ShopIcon::Video:
            Video(g);
            break;
        case ShopIcon::ArrowLeft:
            Arrow(g, false);
            break;
        case ShopIcon::ArrowRight:
            Arrow(g, true);
            break;
        case ShopIcon::Dice:
            Dice(g);
            break;
        case ShopIcon::Ball:
            BallIcon(g);
            break;
        case ShopIcon::Paw:
            Paw(g);
            break;
        case ShopIcon::Gift:
            GiftIcon(g);
            break;
    }
    return img;
}

Sprite ShopIconSprite(ShopIcon icon) {
    static std::map<ShopIcon, Sprite> cache;
    auto it = cache.find(icon);
    if (it != cache.end()) return it->second;
    // The painting function runs after this call has returned, so it holds the icon by value.
    return cache[icon] = Make(
               kIconPixels, kIconPixels, [icon] { return DrawShopIcon(icon, kIconPixels); },
               "shop icon");
}

Sprite GlowSprite() {
    constexpr int n = 512;
    static Sprite s = Make(
        n, n,
        [] {
            ImageRGBA img(n, n);
            Painter p(img);
            Vec2 c{n * 0.5f, n * 0.5f};
            Color ray = theme::kGold.withAlpha(0.55f);
            for (int i = 0; i < 12; ++i) {
                // Rays are 14 degrees wide and start 30 apart, which leaves gaps of 16.
                float a = i * 30.f;
                p.FillPie(c, n * 0.5f, a - 7.f, a + 7.f, ray);
            }
            // Soft light in the middle: stacked discs of low alpha.
            for (int i = 0; i < 10; ++i)
                p.FillCircle(c, n * (0.36f - i * 0.03f), Color::Hex(0xFFF6D5, 0.12f));
            return img;
        },
        "gift glow");
    // The comma expression makes the call part of a static's initialiser, so it happens only the
    // first time GlowSprite runs.
    static const bool ahead = (Texture::DrawAheadWhenIdle(s.texture), true);
    (void)ahead;
    return s;
}

Sprite PedestalSprite() {
    constexpr int w = 512, h = 200;
    static Sprite s = Make(
        w, h,
        [] {
            ImageRGBA img(w, h);
            Painter p(img);
            // The shadow reaches down to 148 + 52 = 200, exactly the image height, so a larger
            // radius or a lower bottom would be cut off. The side's rectangle covers the upper
            // half of the bottom ellipse, and the top face then hides the rectangle's straight
            // upper edge.
            float rx = w * 0.47f, ry = 46.f, top = 54.f, bottom = 140.f;
            p.FillEllipse({w * 0.5f, bottom + 8}, {rx + 6, ry + 6}, Color::Hex(0x1B2440, 0.18f));
            p.FillEllipse({w * 0.5f, bottom}, {rx, ry}, Color::Hex(0x3B5BDB));
            p.FillRect({w * 0.5f - rx, top, rx * 2, bottom - top},
                       Paint::Vertical(Color::Hex(0x5C7CFA), Color::Hex(0x3B5BDB), top, bottom));
            p.FillEllipse({w * 0.5f, top}, {rx, ry}, Color::Hex(0xDCE4FF));
            p.FillEllipse({w * 0.5f, top + 4}, {rx * 0.8f, ry * 0.72f}, Color::Hex(0xF3F6FF));
            return img;
        },
        "pedestal");
    static const bool ahead = (Texture::DrawAheadWhenIdle(s.texture), true);
    (void)ahead;
    return s;
}

Sprite DotSprite() {
    static Sprite s = Make(
        64, 64,
        [] {
            ImageRGBA img(64, 64);
            Painter p(img);
            // Radius 29 in a half-width of 32 leaves 3 clear pixels around the disc.
            p.FillCircle({32, 32}, 29, Color::white());
            return img;
        },
        "page dot");
    return s;
}

}  // namespace wm
