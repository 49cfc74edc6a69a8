/*
 * Paints the emoji faces from circles, arcs, lines and polygons, and wraps them as shared sprites.
 * DrawEmoji makes a square image, lays down the common yellow face, then calls one expression
 * function that paints features over it. Those functions work through Face, which turns face units
 * into pixels, so one set of numbers serves every picture size. Paint order matters throughout,
 * since later shapes cover earlier ones. EmojiSprites defers the drawing by giving each lazy
 * texture a callback.
 */
#include "game/ui/Emoji.h"

#include <algorithm>

#include "game/ui/Theme.h"

namespace wm {

namespace {

// Draws in face units: the face is the unit circle, x right, y down.
struct Face {
    Painter& p;
    Vec2 c;
    float r;

    Vec2 P(float x, float y) const { return {c.x + x * r, c.y + y * r}; }
    float S(float v) const { return v * r; }

    void Base() {
        p.FillCircle(
            c, r,
            Paint::Vertical(theme::kEmojiFaceLight, theme::kEmojiFace, c.y - r, c.y + r * 0.2f));
        // The radius is drawn in by half the line width, to keep the outline within the face's
        // circle.
        p.Ring(c, r - S(0.035f), S(0.07f), theme::kEmojiOutline);
        p.FillEllipse(P(-0.38f, -0.55f), {S(0.2f), S(0.1f)}, Color::white().withAlpha(0.35f),
                      -35.f);
    }
    void Eye(float x, float y, float w = 0.085f, float h = 0.13f) {
        // The glint is placed and sized from w and h, so it stays up and to the right inside an
        // eye of another size.
        p.FillEllipse(P(x, y), {S(w), S(h)}, theme::kEmojiInk);
        p.FillCircle(P(x + w * 0.35f, y - h * 0.4f), S(w * 0.32f), Color::white().withAlpha(0.9f));
    }
    // An eye closed as a curve bending down in the middle (happy) or up (sad).
    void ClosedEye(float x, float y, bool happy) {
        // With y down, 0 to 180 degrees is the lower half of a circle, so 200 to 340 draws the top
        // of one and 25 to 155 the bottom. The centres are shifted the opposite way to keep the
        // curve near y: the happy one peaks at y + 0.07 - 0.14 = y - 0.07.
        if (happy)
            p.Arc(P(x, y + 0.07f), S(0.14f), 200.f, 340.f, S(0.065f), theme::kEmojiInk);
        else
            p.Arc(P(x, y - 0.09f), S(0.14f), 25.f, 155.f, S(0.065f), theme::kEmojiInk);
    }
    void Line(float x0, float y0, float x1, float y1, float w) {
        p.Line(P(x0, y0), P(x1, y1), S(w), theme::kEmojiInk);
    }
    void Cheeks() {
        p.FillEllipse(P(-0.55f, 0.25f), {S(0.14f), S(0.08f)}, theme::kEmojiCheek);
        p.FillEllipse(P(0.55f, 0.25f), {S(0.14f), S(0.08f)}, theme::kEmojiCheek);
    }
    // A round drop with a triangle for its point; x, y is the middle of the round part. The
    // triangle's lower corners lie about 0.95 of the radius from there, just inside the circle, so
    // no gap shows at the join.
    void Tear(float x, float y, float size) {
        Vec2 tip = P(x, y - size * 1.6f);
        Vec2 tri[3] = {tip, P(x - size * 0.86f, y - size * 0.4f),
                       P(x + size * 0.86f, y - size * 0.4f)};
        p.FillPolygon(tri, theme::kEmojiTear);
        p.FillCircle(P(x, y), S(size), theme::kEmojiTear);
        p.FillCircle(P(x - size * 0.3f, y - size * 0.2f), S(size * 0.3f),
                     Color::white().withAlpha(0.7f));
    }
};

void Sad(Face& f) {
    f.Eye(-0.32f, -0.1f);
    f.Eye(0.32f, -0.1f);
    // The inner ends of the brows are higher than the outer ones (-0.44 against -0.33), which
    // gives the worried slant.
    f.Line(-0.5f, -0.33f, -0.2f, -0.44f, 0.065f);
    f.Line(0.5f, -0.33f, 0.2f, -0.44f, 0.065f);
    // The circle's centre is low on the face, and only its top is drawn: the mouth peaks at 0.78 -
    // 0.4 = 0.38 and its corners drop to about 0.51.
    f.p.Arc(f.P(0, 0.78f), f.S(0.4f), 222.f, 318.f, f.S(0.08f), theme::kEmojiInk);
}

void Crying(Face& f) {
    f.ClosedEye(-0.32f, -0.12f, false);
    f.ClosedEye(0.32f, -0.12f, false);
    f.Line(-0.52f, -0.36f, -0.22f, -0.48f, 0.06f);
    f.Line(0.52f, -0.36f, 0.22f, -0.48f, 0.06f);
    // Streams down both cheeks, then the wailing mouth.
    for (float x : {-0.4f, 0.24f})
        f.p.FillRoundRect({f.P(x, 0).x, f.P(0, 0).y, f.S(0.16f), f.S(0.66f)}, f.S(0.08f),
                          theme::kEmojiTear.withAlpha(0.85f));
    f.p.FillEllipse(f.P(0, 0.44f), {f.S(0.27f), f.S(0.19f)}, theme::kEmojiMouth);
    f.p.FillEllipse(f.P(0, 0.54f), {f.S(0.15f), f.S(0.07f)}, theme::kEmojiTongue);
}

void Shocked(Face& f) {
    for (float x : {-0.32f, 0.32f}) {
        f.p.FillCircle(f.P(x, -0.12f), f.S(0.17f), Color::white());
        f.p.Ring(f.P(x, -0.12f), f.S(0.17f), f.S(0.035f), theme::kEmojiInk);
        // The pupil goes on after the white and its ring, as either order would otherwise hide
        // part of it.
        f.p.FillCircle(f.P(x, -0.1f), f.S(0.08f), theme::kEmojiInk);
    }
    f.p.Arc(f.P(-0.32f, -0.3f), f.S(0.2f), 220.f, 320.f, f.S(0.06f), theme::kEmojiInk);
    f.p.Arc(f.P(0.32f, -0.3f), f.S(0.2f), 220.f, 320.f, f.S(0.06f), theme::kEmojiInk);
    f.p.FillEllipse(f.P(0, 0.45f), {f.S(0.15f), f.S(0.2f)}, theme::kEmojiMouth);
}

void Laughing(Face& f) {
    Vec2 l[3] = {f.P(-0.48f, -0.06f), f.P(-0.32f, -0.22f), f.P(-0.16f, -0.06f)};
    Vec2 r[3] = {f.P(0.16f, -0.06f), f.P(0.32f, -0.22f), f.P(0.48f, -0.06f)};
    f.p.Polyline(l, f.S(0.07f), theme::kEmojiInk);
    f.p.Polyline(r, f.S(0.07f), theme::kEmojiInk);
    f.Cheeks();
    // Mouth, teeth, then tongue. The teeth are a plain bar that must not stick out of the half
    // disc: at its lower edge, 0.09 down, the disc is still about 0.51 wide each way, and the bar
    // reaches 0.44.
    f.p.FillPie(f.P(0, 0.1f), f.S(0.52f), 0.f, 180.f, theme::kEmojiMouth);
    f.p.FillRect({f.P(-0.44f, 0.1f).x, f.P(0, 0.1f).y, f.S(0.88f), f.S(0.09f)}, Color::white());
    f.p.FillEllipse(f.P(0, 0.5f), {f.S(0.24f), f.S(0.11f)}, theme::kEmojiTongue);
    f.Tear(-0.7f, 0.02f, 0.1f);
    f.Tear(0.7f, 0.02f, 0.1f);
}

void Cool(Face& f) {
    const Color g = theme::kEmojiGlasses;
    // The lenses are opaque, so no eyes are drawn beneath. They end at -0.08 and 0.08, and the
    // bridge runs from -0.1 to 0.1 to overlap both.
    f.p.FillRoundRect({f.P(-0.62f, -0.3f).x, f.P(0, -0.3f).y, f.S(0.54f), f.S(0.32f)}, f.S(0.12f),
                      g);
    f.p.FillRoundRect({f.P(0.08f, -0.3f).x, f.P(0, -0.3f).y, f.S(0.54f), f.S(0.32f)}, f.S(0.12f),
                      g);
    f.p.Line(f.P(-0.1f, -0.24f), f.P(0.1f, -0.24f), f.S(0.07f), g);
    f.p.Line(f.P(-0.62f, -0.24f), f.P(-0.86f, -0.34f), f.S(0.06f), g);
    f.p.Line(f.P(0.62f, -0.24f), f.P(0.86f, -0.34f), f.S(0.06f), g);
    f.p.Line(f.P(-0.5f, -0.2f), f.P(-0.36f, -0.26f), f.S(0.05f), Color::white().withAlpha(0.6f));
    f.p.Line(f.P(0.2f, -0.2f), f.P(0.34f, -0.26f), f.S(0.05f), Color::white().withAlpha(0.6f));
    // The arc is not centred on 90 degrees, so its right end sits higher than its left, at about
    // 0.35 against 0.45, for a lopsided smile.
    f.p.Arc(f.P(0.02f, 0.12f), f.S(0.4f), 35.f, 125.f, f.S(0.08f), theme::kEmojiInk);
}

void Wink(Face& f) {
    f.Eye(-0.32f, -0.12f);
    f.ClosedEye(0.32f, -0.1f, true);
    f.Line(-0.48f, -0.4f, -0.2f, -0.44f, 0.06f);
    f.Cheeks();
    f.p.Arc(f.P(0, 0.08f), f.S(0.46f), 25.f, 155.f, f.S(0.08f), theme::kEmojiInk);
    // The flat top of the tongue is at 0.52, where the smile's line passes at x 0.16 (about 0.51),
    // so it seems to hang from the mouth.
    f.p.FillPie(f.P(0.16f, 0.52f), f.S(0.15f), 0.f, 180.f, theme::kEmojiTongue);
    f.p.Line(f.P(0.16f, 0.54f), f.P(0.16f, 0.62f), f.S(0.025f), theme::kEmojiMouth.withAlpha(0.5f));
}

}  // namespace

std::string_view Name(EmojiFace face) {
    switch (face) {
        case EmojiFace::Sad:
            return "sad";
        case EmojiFace::Crying:
            return "crying";
        case EmojiFace::Shocked:
            return "shocked";
        case EmojiFace::Laughing:
            return "laughing";
        case EmojiFace::Cool:
            return "cool";
        case EmojiFace::Wink:
            return "wink";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

ImageRGBA DrawEmoji(EmojiFace face, int pixels) {
    pixels = std::max(16, pixels);
    ImageRGBA img(pixels, pixels);
    Painter p(img);
    float half = pixels * 0.5f;
    // The factor 0.92 leaves a clear border: at 512 pixels the radius is 235.52, about 20 pixels
    // short of each side, and the face point (0.5, 0) falls at x 373.76.
    Face f{p, {half, half}, half * 0.92f};
    f.Base();
    switch (face) {
        case EmojiFace::Sad:
            Sad(f);
            break;
        case EmojiFace::Crying:
            Crying(f);
            break;
        case EmojiFace::Shocked:
            Shocked(f);
            break;
        case EmojiFace::Laughing:
            Laughing(f);
            break;
        case EmojiFace::Cool:
            Cool(f);
            break;
        case EmojiFace::Wink:
            Wink(f);
            break;
    }
    return img;
}

const std::vector<Sprite>& EmojiSprites() {
    // Built once, on the first call, and never changed, so references to the list stay valid.
    static const std::vector<Sprite> sprites = [] {
        std::vector<Sprite> out;
        out.reserve(std::size(kEmojiFaces));
        // Each callback captures its face by value, because it may run long after this loop has
        // ended. The size given to the texture and the size drawn must be the same constant.
        for (EmojiFace face : kEmojiFaces)
            out.push_back(Sprite::Whole(Texture::CreateLazy(
                theme::kEmojiPixels, theme::kEmojiPixels,
                [face] { return DrawEmoji(face, theme::kEmojiPixels); }, {},
                "emoji-" + std::string(Name(face)))));
        return out;
    }();
    return sprites;
}

}  // namespace wm
