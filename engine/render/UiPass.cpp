// The interface pass: turns the UiDrawList into batched quads (rounded rectangles and soft
// shadows as distance fields, images, distance-field text) and draws them over the scene.
#include <algorithm>
#include <cmath>

#include "engine/render/RendererImpl.h"
#include "engine/render/Shaders.h"

namespace wm {

namespace {

// Gathers several lambdas into one callable. Each base keeps its own operator(), and the using
// line makes them all visible together, so std::visit picks the lambda by the type held in the
// command.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduction guide, so that Overloaded{...} can be written without naming the lambdas' types.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

Rect2D Intersect(Rect2D a, Rect2D b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Float pixel coordinate to int, clamped first so absurd values cannot overflow.
int ToPixel(float v, float lo, float hi) {
    // Written as a negation so that NaN, which fails every comparison, also ends up at `lo` and
    // never reaches the cast.
    if (!(v > lo)) return static_cast<int>(lo);
    if (v >= hi) return static_cast<int>(hi);
    return static_cast<int>(v);
}

// Rect, Image, Text and the clip and view commands test this first: one NaN or infinity here would
// spread through the corner arithmetic into the vertices or the scissor.
bool Finite(Rect2D r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

bool FiniteXf(const Affine2D& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

// Collects quads and cuts them into batches.
struct UiBuilder {
    Renderer::Impl& im;
    // The current clip in GL window pixels, rows counted from the bottom, as CanvasToPixels
    // returns it. BuildUi updates it at each push and pop, and Begin copies it into new batches.
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    int fullX = 0, fullY = 0, fullW = 0, fullH = 0;  // the whole canvas as a clip
    // -1 while no batch is open: at the start of a frame and right after a veil.
    int current = -1;                                // batch receiving quads
    // Quads emitted so far, which is also the index of the next one. It has to stay equal to
    // uiVerts.size() / 4, because batches find their vertices through it.
    int quads = 0;

    // A plain translucent rectangle over the whole canvas, unclipped, with no 3D view under
    // it: its colour can be folded into everything drawn before it.
    bool IsVeil(const UiRect& r) const {
        if (!im.veilAllowed || im.veil.a > 0.f) return false;  // one a frame
        if (clipX != fullX || clipY != fullY || clipW != fullW || clipH != fullH) return false;
        const Color &t = r.color, &b = r.colorBottom;
        // The radius and alpha tests are negated so that NaN disqualifies the rectangle too. The
        // sum of the three channels is finite only if none of them is NaN or infinite.
        if (r.shadow.color.a > 0.f || (r.outlineWidth > 0.f && r.outlineColor.a > 0.f) ||
            !(r.radius <= 0.f) || !(t.a > 0.f) || !std::isfinite(t.r + t.g + t.b))
            return false;
        // A bottom colour with zero alpha means "no gradient", as in Rect. A real gradient cannot
        // be expressed as the single veil colour.
        if (b.a > 0.f && (b.r != t.r || b.g != t.g || b.b != t.b || b.a != t.a)) return false;
        const Affine2D& xf = r.transform;
        // Without rotation or shear, two opposite corners are enough to describe the transformed
        // rectangle. A negative scale may swap them, hence the min and max below.
        if (xf.b != 0.f || xf.c != 0.f) return false;
        Vec2 p = xf.Apply({r.rect.x, r.rect.y}), q = xf.Apply({r.rect.xMax(), r.rect.yMax()});
        if (std::min(p.x, q.x) > 0.f || std::min(p.y, q.y) > 0.f ||
            std::max(p.x, q.x) < kCanvasWidth || std::max(p.y, q.y) < im.viewport.uiHeight)
            return false;
        // A 3D view's pixels come from the mesh programs, which do not take the veil colour from
        // DrawUi, so one recorded earlier rules the veil out.
        for (const UiBatch& batch : im.uiBatches)
            if (batch.view >= 0) return false;
        return true;
    }

    // Makes `current` a batch that can take a quad with this mode, the current clip and this
    // texture. Only the last batch is considered, so quads keep their painting order.
    void Begin(GLuint tex, int mode) {
        auto& bs = im.uiBatches;
        // `tex` 0 means the quad does not care which texture is bound and fits either way. Two
        // different non-zero textures force a new batch.
        bool fresh = current < 0 || bs[current].view >= 0 || bs[current].mode != mode ||
                     bs[current].clipX != clipX || bs[current].clipY != clipY ||
                     bs[current].clipW != clipW || bs[current].clipH != clipH ||
                     (tex && bs[current].texture && bs[current].texture != tex);
        if (fresh) {
            UiBatch b;
            b.firstQuad = quads;
            b.mode = mode;
            b.clipX = clipX, b.clipY = clipY, b.clipW = clipW, b.clipH = clipH;
            bs.push_back(b);
            current = static_cast<int>(bs.size()) - 1;
        }
        // A batch opened without a texture adopts the first one that arrives; from then on a
        // different texture splits it.
        if (tex && !bs[current].texture) bs[current].texture = tex;
    }

    // Quad from corner `a` (top-left) to `b` (bottom-right) before the transform, with its
    // "uv" running from uvA to uvB (texture coordinates or shape-local units).
    void Quad(const Affine2D& xf, Vec2 a, Vec2 b, Vec2 uvA, Vec2 uvB, Color top, Color bottom,
              const float p0[4], float mode, Color c2, GLuint tex = 0) {
        // Has to come before the counters move: a fresh batch takes its firstQuad from `quads`,
        // which must still be this quad's own index.
        Begin(tex, static_cast<int>(mode));
        // Clockwise from the top-left on screen. The index pattern in DrawUi (0, 1, 2 and 0, 2, 3)
        // and the top/bottom colour choice below both depend on this order.
        const Vec2 pos[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
        const Vec2 uv[4] = {{uvA.x, uvA.y}, {uvB.x, uvA.y}, {uvB.x, uvB.y}, {uvA.x, uvB.y}};
        for (int i = 0; i < 4; ++i) {
            Vec2 p = xf.Apply(pos[i]);
            const Color& c = i < 2 ? top : bottom;
            UiVertex v{p.x,
                       p.y,
                       uv[i].x,
                       uv[i].y,
                       c.r,
                       c.g,
                       c.b,
                       c.a,
                       {p0[0], p0[1], p0[2], p0[3]},
                       {0, 0, 0, mode},
                       {c2.r, c2.g, c2.b, c2.a}};
            im.uiVerts.push_back(v);
        }
        ++quads;
        ++im.uiBatches[current].quadCount;
    }

    // Draws up to two quads, the shadow first so that the body covers it. Empty or non-finite
    // rectangles are dropped, and a veil becomes a frame-wide colour instead of a quad.
    void Rect(const UiRect& r) {
        if (!Finite(r.rect) || r.rect.w <= 0 || r.rect.h <= 0 || !FiniteXf(r.transform)) return;
        if (IsVeil(r)) {
            im.veil = {std::clamp(r.color.r, 0.f, 1.f), std::clamp(r.color.g, 0.f, 1.f),
                       std::clamp(r.color.b, 0.f, 1.f), std::min(r.color.a, 1.f)};
            // Marks what has been recorded so far; DrawUi then hands these batches the veil
            // colour. Batches added later keep the flag unset and are drawn at full strength.
            for (UiBatch& batch : im.uiBatches) batch.veiled = true;
            current = -1;  // what comes next is drawn over the veil
            return;
        }
        Vec2 c = r.rect.center();
        Vec2 half{r.rect.w * 0.5f, r.rect.h * 0.5f};
        // Limited to half the shorter side, beyond which the corners would overlap: a 100 x 40
        // rectangle asking for 30 gets 20.
        float radius = std::clamp(r.radius, 0.f, std::min(half.x, half.y));
        if (r.shadow.color.a > 0.f) {
            float blur = std::clamp(r.shadow.blur, 0.5f, 400.f);
            // A negative spread shrinks the shadow, so the half size is held at 0.5 or more and
            // cannot turn negative. With half.x = 50 and a spread of 8 the shadow's half width is
            // 58.
            Vec2 sh{std::max(half.x + r.shadow.spread, 0.5f),
                    std::max(half.y + r.shadow.spread, 0.5f)};
            float sr = std::clamp(radius + r.shadow.spread, 0.f, std::min(sh.x, sh.y));
            // The soft edge reaches past the shape, so the quad is widened by the blur and two
            // more units; a quad of the bare shape's size would cut the falloff off in a straight
            // line.
            float pad = blur + 2.f;
            Vec2 sc = c + r.shadow.offset;
            Vec2 ext{sh.x + pad, sh.y + pad};
            const float p0[4] = {sh.x, sh.y, sr, blur};
            // The uv run from -ext to ext, so the fragment shader gets its position relative to
            // the shadow's centre in the same units as the half size in p0.
            Quad(r.transform, sc - ext, sc + ext, -ext, ext, r.shadow.color, r.shadow.color, p0,
                 shaders::kUiShadow, Color::clear());
        }
        bool outline = r.outlineWidth > 0.f && r.outlineColor.a > 0.f;
        // A fully transparent fill still needs its quad when there is an outline. The shadow above
        // has been emitted in either case.
        if (r.color.a <= 0.f && !outline) return;
        Color bottom = r.colorBottom.a > 0.f ? r.colorBottom : r.color;
        Vec2 ext{half.x + 2.f, half.y + 2.f};
        const float p0[4] = {half.x, half.y, radius, outline ? r.outlineWidth : 0.f};
        Quad(r.transform, c - ext, c + ext, -ext, ext, r.color, bottom, p0, shaders::kUiRect,
             r.outlineColor);
    }

    // Draws the left `fillAmount` part of the image. Zero, negative and NaN amounts draw nothing,
    // and amounts above 1 count as 1.
    void Image(const UiImage& img) {
        if (!Finite(img.rect) || img.rect.w <= 0 || img.rect.h <= 0 || !FiniteXf(img.transform))
            return;
        float fill = img.fillAmount;
        if (!(fill > 0.f)) return;
        fill = std::min(fill, 1.f);
        Vec2 uvA{0, 0}, uvB{1, 1};
        // Without a sprite texture the quad samples whiteTex over the full 0..1 range.
        GLuint tex = im.whiteTex;
        if (img.sprite.texture) {
            Rect2D px = img.sprite.PixelRegion();
            float tw = static_cast<float>(std::max(img.sprite.texture->width(), 1));
            float th = static_cast<float>(std::max(img.sprite.texture->height(), 1));
            uvA = {px.x / tw, px.y / th};
            uvB = {px.xMax() / tw, px.yMax() / th};
            tex = im.TextureFor(img.sprite.texture);
        }
        // The uv are cut by the same fraction as the width, so a partial fill crops the picture
        // instead of squeezing it: a 200 wide image at 0.25 is drawn 50 wide with the first
        // quarter of its region.
        uvB.x = uvA.x + (uvB.x - uvA.x) * fill;
        Vec2 a{img.rect.x, img.rect.y};
        Vec2 b{img.rect.x + img.rect.w * fill, img.rect.yMax()};
        const float p0[4] = {0, 0, 0, 0};
        Quad(img.transform, a, b, uvA, uvB, img.color, img.color, p0, shaders::kUiImage,
             Color::clear(), tex);
    }

    void Text(const UiText& t) {
        if (t.text.empty() || !Finite(t.box) || !FiniteXf(t.transform)) return;
        // The result lands in im.layout, which the next text reuses, so the glyphs have to become
        // quads before this method returns.
        im.fonts->Layout(t.text, t.style, t.box, im.layout);
        if (im.layout.glyphs.empty()) return;
        // Includes the scale reported by the layout, so that the outline width is converted for
        // the size at which the glyphs are really drawn.
        float size = t.style.size * im.layout.scale;
        bool outlined = t.outlineWidth > 0.f && t.outlineColor.a > 0.f;
        float outline =
            outlined ? std::min(FontAtlas::ToSdfUnits(t.outlineWidth, size), 0.42f) : 0.f;
        // All shadow glyphs go in before the first text glyph; interleaved, the shadow of one
        // letter would darken its neighbour. They carry the same outline value, so the shadow is
        // as wide as the outlined text.
        if (t.shadowColor.a > 0.f) {
            const float p0[4] = {outline, 0.03f, 0, 0};
            for (const GlyphQuad& g : im.layout.glyphs) {
                Vec2 a{g.rect.x + t.shadowOffset.x, g.rect.y + t.shadowOffset.y};
                Vec2 b{a.x + g.rect.w, a.y + g.rect.h};
                Quad(t.transform, a, b, {g.uv.x, g.uv.y}, {g.uv.xMax(), g.uv.yMax()}, t.shadowColor,
                     t.shadowColor, p0, shaders::kUiText, t.shadowColor);
            }
        }
        const float p0[4] = {outline, 0.f, 0, 0};
        for (const GlyphQuad& g : im.layout.glyphs)
            Quad(t.transform, {g.rect.x, g.rect.y}, {g.rect.xMax(), g.rect.yMax()},
                 {g.uv.x, g.uv.y}, {g.uv.xMax(), g.uv.yMax()}, t.color, t.color, p0,
                 shaders::kUiText, t.outlineColor);
    }
};

}  // namespace

// Canvas rectangle to a GL scissor rectangle, rounded outwards and limited to the canvas. With
// 1080 pixels for 720 units and canvasX = 0, x = 10 and w = 11 span 15 to 31.5 pixels and give x =
// 15, w = 17.
void Renderer::Impl::CanvasToPixels(Rect2D r, int& x, int& y, int& w, int& h) const {
    const Viewport& v = viewport;
    float sx = v.canvasW / kCanvasWidth, sy = v.canvasH / v.uiHeight;
    float fx0 = v.canvasX + r.x * sx, fx1 = v.canvasX + r.xMax() * sx;
    float fy0 = v.canvasY + r.y * sy, fy1 = v.canvasY + r.yMax() * sy;
    float left = static_cast<float>(v.canvasX), right = static_cast<float>(v.canvasX + v.canvasW);
    float top = static_cast<float>(v.canvasY), bottom = static_cast<float>(v.canvasY + v.canvasH);
    int x0 = ToPixel(std::floor(fx0), left, right);
    // Never left of x0, so the width cannot be negative, which glScissor would reject.
    int x1 = std::max(x0, ToPixel(std::ceil(fx1), left, right));
    int y0 = ToPixel(std::floor(fy0), top, bottom);
    int y1 = std::max(y0, ToPixel(std::ceil(fy1), top, bottom));
    x = x0;
    w = x1 - x0;
    y = v.height - y1;  // GL counts rows from the bottom
    h = y1 - y0;
}

// Records the frame's interface commands as vertices and batches without drawing; DrawUi must
// follow with the same frame, since view batches hold indices into frame.views.
void Renderer::Impl::BuildUi(const RenderFrame& frame) {
    uiVerts.clear();
    uiBatches.clear();
    // IsVeil takes a non-zero alpha here to mean that this frame's veil is already used, so last
    // frame's colour has to go first.
    veil = Color::clear();
    UiBuilder ub{*this};
    const Rect2D canvas{0, 0, kCanvasWidth, viewport.uiHeight};
    std::vector<Rect2D> clipStack;
    Rect2D clip = canvas;
    CanvasToPixels(clip, ub.clipX, ub.clipY, ub.clipW, ub.clipH);
    ub.fullX = ub.clipX, ub.fullY = ub.clipY, ub.fullW = ub.clipW, ub.fullH = ub.clipH;

    for (const UiCommand& cmd : frame.ui.commands) {
        std::visit(Overloaded{
                       [&](const UiRect& r) { ub.Rect(r); },
                       [&](const UiImage& i) { ub.Image(i); },
                       [&](const UiText& t) { ub.Text(t); },
                       [&](const UiClipPush& c) {
                           // The enclosing clip is saved whole, so a pop restores it exactly.
                           // Nested clips are intersected and therefore can only shrink.
                           clipStack.push_back(clip);
                           clip = Finite(c.rect) ? Intersect(clip, c.rect) : Rect2D{};
                           CanvasToPixels(clip, ub.clipX, ub.clipY, ub.clipW, ub.clipH);
                       },
                       [&](const UiClipPop&) {
                           // A pop without a matching push is ignored and leaves the whole canvas
                           // as the clip.
                           if (clipStack.empty()) return;
                           clip = clipStack.back();
                           clipStack.pop_back();
                           CanvasToPixels(clip, ub.clipX, ub.clipY, ub.clipW, ub.clipH);
                       },
                       [&](const UiView3D& v) {
                           if (v.view < 0 || v.view >= static_cast<int>(frame.views.size()) ||
                               !Finite(v.rect) || v.rect.w <= 0 || v.rect.h <= 0)
                               return;
                           // A view takes a place in the batch list but adds no quads, so it is
                           // drawn between the interface parts recorded before and after it.
                           UiBatch b;
                           b.view = v.view;
                           b.viewRect = v.rect;
                           b.firstQuad = ub.quads;
                           b.clipX = ub.clipX, b.clipY = ub.clipY, b.clipW = ub.clipW,
                           b.clipH = ub.clipH;
                           uiBatches.push_back(b);
                           // Begin never adds quads to a view batch, so the next quad opens a new
                           // batch, which is drawn over the view.
                           ub.current = static_cast<int>(uiBatches.size()) - 1;
                       },
                   },
                   cmd);
    }
    // More than a statistic: DrawUi sizes the index buffer from this number.
    stats.uiQuads = ub.quads;
    stats.uiBatches = static_cast<int>(uiBatches.size());
    // Placed after the loop, when every text of the frame has been laid out.
    if (!uiBatches.empty()) UpdateFontTexture();
}

void Renderer::Impl::DrawUi(const RenderFrame& frame) {
    if (uiBatches.empty()) return;

    const Viewport& v = viewport;
    // Kept as a lambda because DrawView changes the viewport, the depth mask and other state, so
    // all of this is set again after each view.
    auto setUiState = [&] {
        glViewport(v.canvasX, v.height - (v.canvasY + v.canvasH), v.canvasW, v.canvasH);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Blending for premultiplied colour: the source is added as it is, so the interface
        // programs have to output colour already multiplied by alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_SCISSOR_TEST);
        // The index buffer binding is part of the vertex array object, so uiVao must be bound
        // before the GL_ELEMENT_ARRAY_BUFFER upload further down.
        glBindVertexArray(uiVao);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, fontTex);
        glActiveTexture(GL_TEXTURE0);
    };
    setUiState();
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    size_t bytes = uiVerts.size() * sizeof(UiVertex);
    if (bytes > uiVboBytes) {
        // At least doubles, so a slowly growing interface does not reallocate every frame.
        uiVboBytes = std::max(bytes, uiVboBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboBytes), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVerts.data());
    size_t quadsNeeded = static_cast<size_t>(stats.uiQuads);
    if (quadsNeeded > uiIboQuads) {
        // The indices depend only on the quad number, not on the frame's contents, so they are
        // rebuilt just when more quads are needed than ever before, starting with room for 1024.
        uiIboQuads = std::max<size_t>(quadsNeeded, std::max<size_t>(uiIboQuads * 2, 1024));
        std::vector<uint32_t> idx(uiIboQuads * 6);
        for (size_t q = 0; q < uiIboQuads; ++q) {
            // Four vertices a quad: quad 2 starts at vertex 8 and gets the indices 8, 9, 10 and 8,
            // 10, 11.
            auto b = static_cast<uint32_t>(q * 4);
            uint32_t* o = &idx[q * 6];
            o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }

    for (const UiBatch& b : uiBatches) {
        if (b.view >= 0) {
            DrawView(frame, b);
            setUiState();
            continue;
        }
        if (b.quadCount == 0 || b.clipW <= 0 || b.clipH <= 0) continue;
        glScissor(b.clipX, b.clipY, b.clipW, b.clipH);
        gl::Program& program = uiPrograms[std::clamp(b.mode, 0, kUiModes - 1)];
        program.Use();
        // The canvas is as tall as the window's shape asks (720 x uiHeight units).
        glUniform4f(program.Loc("uCanvasToClip"), 2.f / kCanvasWidth, -2.f / v.uiHeight, -1.f, 1.f);
        Color c = b.veiled ? veil : Color::clear();
        glUniform4f(program.Loc("uVeil"), c.r, c.g, c.b, c.a);
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTex);
        // The offset is in bytes into the index buffer: a batch starting at quad 10 begins at 10 *
        // 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, b.quadCount * 6, GL_UNSIGNED_INT,
                       GlOffset(static_cast<uintptr_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
    // The depth mask also governs glClear, so leaving it off would keep later depth clears from
    // having any effect.
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::DrawView(const RenderFrame& frame, const UiBatch& b) {
    const SceneView& sv = frame.views[b.view];
    const Viewport& v = viewport;
    float sx = v.canvasW / kCanvasWidth, sy = v.canvasH / v.uiHeight;
    constexpr float kLimit = 16384.f;  // GL viewports are far smaller than this
    // The viewport is not cut to the canvas: a view hanging over the edge keeps its size and
    // proportions, and the scissor below trims it.
    int vx = v.canvasX + ToPixel(std::round(b.viewRect.x * sx), -kLimit, kLimit);
    int vw = std::max(1, ToPixel(std::round(b.viewRect.w * sx), 0, kLimit));
    // At least one pixel, as the camera's aspect ratio divides by it.
    int vh = std::max(1, ToPixel(std::round(b.viewRect.h * sy), 0, kLimit));
    int vyTop = v.canvasY + ToPixel(std::round(b.viewRect.y * sy), -kLimit, kLimit);
    int vy = v.height - (vyTop + vh);
    // Scissor: the view's own rectangle inside the current clip.
    int cx = 0, cy = 0, cw = 0, ch = 0;
    CanvasToPixels(b.viewRect, cx, cy, cw, ch);
    int x0 = std::max(cx, b.clipX), y0 = std::max(cy, b.clipY);
    int x1 = std::min(cx + cw, b.clipX + b.clipW), y1 = std::min(cy + ch, b.clipY + b.clipH);
    // Nothing visible remains. No GL state has been touched yet at this point.
    if (x1 <= x0 || y1 <= y0) return;
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glDepthMask(GL_TRUE);
    // The scissor set above confines the clear to the visible part of the view. Fresh depth lets
    // its meshes be drawn over whatever the scene left there.
    glClear(GL_DEPTH_BUFFER_BIT);

    CameraMatrices cam = MakeCamera(sv.camera, vw / static_cast<float>(vh));
    // Refills the renderer's own draw lists, `opaque` and `transparent`, with this view's meshes.
    CollectDraws(sv.meshes, cam, false);
    LightingState ls;
    Vec3 dir = sv.light.direction.normalized();
    // normalized() leaves a direction of length about 1 or, for a zero vector, 0; the latter falls
    // back to the default light's direction.
    if (dir.sqrMagnitude() < 0.5f) dir = DirectionalLight{}.direction;
    ls.toLight = -dir;
    float li = std::max(sv.light.intensity, 0.f), ai = std::max(sv.ambient.intensity, 0.f);
    ls.lightColor = {sv.light.color.r * li, sv.light.color.g * li, sv.light.color.b * li};
    ls.ambientSky = {sv.ambient.sky.r * ai, sv.ambient.sky.g * ai, sv.ambient.sky.b * ai};
    ls.ambientGround = {sv.ambient.ground.r * ai, sv.ambient.ground.g * ai,
                        sv.ambient.ground.b * ai};
    // The shadow map is fitted to the main camera and its casters, so it does not apply to this
    // view's meshes.
    ls.shadows = false;
    ls.fog = false;
    // Opaque meshes come first so that the transparent ones blend over them.
    DrawMeshes(opaque, cam, ls, frame, false);
    DrawMeshes(transparent, cam, ls, frame, true);
}

}  // namespace wm
