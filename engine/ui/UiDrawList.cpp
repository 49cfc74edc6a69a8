/*
 * Walks each canvas depth first and appends a draw command for whatever shows. BuildUiDrawList
 * takes the canvases from back to front and hands each to AppendCanvas, which starts a UiPainter
 * at the root with an identity transform and full alpha. Walk passes rect, transform and alpha
 * down by argument, so siblings cannot affect each other; the draw list is the one thing they
 * share. Because commands are painted in the order added, a node's own graphic must go out before
 * its children, and each clip pushed must be popped after them.
 */
#include "engine/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"

namespace wm {

namespace {
// Interface space (y up) to draw space (y down): flip the canvas, and flip each local rect.
UiAffine FlipCanvas() { return {1, 0, 0, -1, 0, CanvasHeight()}; }
constexpr UiAffine kFlipLocal{1, 0, 0, -1, 0, 0};

Affine2D ToAffine2D(const UiAffine& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

// A local rect (y up) with its world transform, as a draw-space rect and transform.
void Place(const Rect& r, const UiAffine& world, Rect2D& outRect, Affine2D& outXf) {
    // The two flips cancel for a pure move, leaving an identity linear part. With a canvas 1000
    // high, a move of (30, 200) becomes (30, 800), and a local rect 50 high at y 0 lands at y -50
    // + 800 = 750, its top edge measured from the top.
    UiAffine t = FlipCanvas() * world * kFlipLocal;
    outRect = {r.x, -(r.y + r.height), r.width, r.height};
    if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1) {  // plain move: fold it in
        outRect.x += t.tx;
        outRect.y += t.ty;
        outXf = {};
    } else {
        outXf = ToAffine2D(t);
    }
}

// Axis-aligned bounds in draw space of a local rect under `world` (for clips and views).
Rect2D Bounds(const Rect& r, const UiAffine& world) {
    UiAffine t = FlipCanvas() * world;
    // All four corners are needed, since under rotation any of them can be the extreme one.
    Vec2 c[4] = {t.Apply({r.xMin(), r.yMin()}), t.Apply({r.xMin(), r.yMax()}),
                 t.Apply({r.xMax(), r.yMax()}), t.Apply({r.xMax(), r.yMin()})};
    Vec2 lo = c[0], hi = c[0];
    for (Vec2 p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Color Fade(Color c, float alpha) { return c.withAlpha(c.a * alpha); }

// The sprite's proportions fitted and centred in `r`.
Rect FitAspect(const Rect& r, float aspect) {
    // Written as a negation so that a NaN aspect also returns the rect unchanged.
    if (!(aspect > 0) || r.width <= 0 || r.height <= 0) return r;
    // A 200 x 100 rect with aspect 1 is too wide: the width becomes 100 and x moves in by 50.
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

void EmitImage(const Image& img, Rect r, const UiAffine& w, float alpha, UiDrawList& out) {
    bool filled = img.type == ImageType::Filled;
    if (img.sprite) {
        if (img.preserveAspect) r = FitAspect(r, img.sprite.aspect());
        UiImage cmd;
        Place(r, w, cmd.rect, cmd.transform);
        cmd.sprite = img.sprite;
        cmd.color = Fade(img.color, alpha);
        // The sprite keeps its full rect and the fraction travels with the command; without a
        // sprite the rect itself is narrowed below.
        cmd.fillAmount = filled ? img.fillAmount() : 1.f;
        out.Add(std::move(cmd));
        return;
    }
    if (filled) {
        if (img.fillAmount() <= 0) return;
        // x stays put, so the bar grows from its left edge: 200 wide at 0.25 gives 50.
        r.width *= img.fillAmount();
    }
    UiRect cmd;
    Place(r, w, cmd.rect, cmd.transform);
    cmd.color = Fade(img.color, alpha);
    cmd.colorBottom = img.gradientBottom.a > 0 ? Fade(img.gradientBottom, alpha) : Color::clear();
    cmd.radius = std::max(0.f, img.cornerRadius);
    cmd.outlineWidth = std::max(0.f, img.outlineWidth);
    cmd.outlineColor = Fade(img.outlineColor, alpha);
    cmd.shadow = img.shadow;
    cmd.shadow.color = Fade(img.shadow.color, alpha);
    out.Add(cmd);
}

void EmitText(const Text& t, const Rect& r, const UiAffine& w, float alpha, UiDrawList& out) {
    if (t.text.empty()) return;
    UiText cmd;
    Place(r, w, cmd.box, cmd.transform);
    cmd.text = t.text;
    cmd.style = t.style;
    cmd.color = Fade(t.color, alpha);
    cmd.outlineWidth = t.outlineWidth;
    cmd.outlineColor = Fade(t.outlineColor, alpha);
    cmd.shadowColor = Fade(t.shadowColor, alpha);
    cmd.shadowOffset = t.shadowOffset;
    out.Add(std::move(cmd));
}

struct UiPainter {
    UiDrawList& out;

    void Walk(RectTransform& rt, const UiAffine& parentW, const Rect& parentRect, float alpha) {
        if (!rt.gameObject().activeSelf()) return;
        const Rect& r = rt.RefreshFrom(parentRect);
        UiAffine w = parentW * UiAffine::Local(rt);
        // Multiplied on the right, the scale acts in local space about the rect's centre, and the
        // children inherit it through w.
        if (float vs = rt.visualScale(); vs != 1.f) w = w * UiAffine::ScaleAbout(r.center(), vs);
        const UiParts& parts = rt.parts();
        if (CanvasGroup* g = parts.group; g && g->enabled()) {
            // A group at 0.5 inside another at 0.5 gives 0.25, or 0.5 if it ignores its parents; a
            // non-finite alpha counts as opaque.
            float ga = std::isfinite(g->alpha) ? std::clamp(g->alpha, 0.f, 1.f) : 1.f;
            alpha = g->ignoreParentGroups ? ga : alpha * ga;
        }
        if (alpha <= 0 || std::fabs(w.determinant()) < 1e-12f) return;  // nothing would show
        // A disabled or fully transparent graphic skips only its own drawing; the children are
        // still walked.
        if (Graphic* g = parts.graphic; g && g->enabled() && g->color.a > 0) {
            if (auto* img = dynamic_cast<Image*>(g))
                EmitImage(*img, r, w, alpha, out);
            else if (auto* txt = dynamic_cast<Text*>(g))
                EmitText(*txt, r, w, alpha, out);
            else if (auto* view = dynamic_cast<SceneViewImage*>(g))
                out.AddView(Bounds(r, w), view->view);
        }
        bool clip = false;
        // Pushed after this node's own graphic, so the clip applies to the children only.
        if (ScrollRect* s = parts.scroll; s && s->enabled() && s->clipContent) {
            RectTransform* v = s->viewRect();
            if (v == &rt)
                out.PushClip(Bounds(r, w));
            else if (v)
                out.PushClip(Bounds(v->rect(), WorldAffine(*v)));
            // Remembers whether a clip was really pushed, so that the pop below stays balanced
            // when there is no view rect.
            clip = v != nullptr;
        }
        Rect mine = r;
        for (Transform* c : rt.children())
            if (auto* rc = AsRect(*c)) Walk(*rc, w, mine, alpha);
        if (clip) out.PopClip();
    }
};
}  // namespace

void AppendCanvas(Canvas& canvas, UiDrawList& out) {
    RectTransform* rt = canvas.rectTransform();
    // Walk tests only each node's own active flag, so inactive ancestors above the root have to be
    // caught here.
    if (!rt || !canvas.gameObject().activeInHierarchy()) return;
    UiPainter p{out};
    p.Walk(*rt, UiAffine{}, rt->parentRect(), 1.f);
}

void BuildUiDrawList(UiDrawList& out, bool updateLayout) {
    auto canvases = Canvas::ActiveRootCanvases();  // topmost first
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if (updateLayout) (*it)->UpdateLayout();
        AppendCanvas(**it, out);
    }
}

}  // namespace wm
