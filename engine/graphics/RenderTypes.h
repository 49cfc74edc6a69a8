// The frame description: plain data the scene fills every frame and the renderer draws.
// Nothing here knows GL. Defaults carry the game's look (sky, light, fog), so a frame that only
// sets a camera and meshes already looks right. World space is left-handed, metres, y up,
// +z forward; the interface uses a canvas 720 units wide and 1280..1680 tall (CanvasSize.h),
// origin at the top-left, y down.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/graphics/CanvasSize.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"

namespace wm {

// ---------------------------------------------------------------- world

struct RenderCamera {
    Vec3 position{0, 6.5f, -7.5f};  // world metres
    Quat rotation{};                // looks along rotation * +z, up is rotation * +y
    float fieldOfView = 55.f;       // vertical, degrees
    float nearClip = 0.3f;          // metres
    float farClip = 250.f;          // metres
};

// Sun-like light. `direction` is the way the light travels (from the sun into the scene).
struct DirectionalLight {
    // Above-front-left at about 50 degrees of elevation, shining forward-right and down.
    Vec3 direction = Vec3{0.45f, -0.78f, 0.43f}.normalized();
    Color color = Color::Hex(0xFFF3DE);  // warm white
    float intensity = 0.82f;
    bool castShadows = true;
    float shadowStrength = 0.72f;  // 0: no darkening, 1: only ambient light in shadow
};

// Hemisphere ambient: `sky` from above, `ground` from below, scaled by `intensity`.
struct AmbientLight {
    Color sky = Color::Hex(0xD2ECFF);
    Color ground = Color::Hex(0xE9E2C8);
    float intensity = 0.42f;
};

struct SkyGradient {
    Color top = Color::Hex(0x6EC3F4);
    Color horizon = Color::Hex(0xDDF2FF);
};

// Linear distance fog into `color` (normally the sky's horizon colour).
struct Fog {
    bool enabled = true;
    Color color = Color::Hex(0xDDF2FF);
    float start = 40.f;      // metres from the camera where fog begins
    float end = 110.f;       // metres where it reaches `maxAmount`
    float maxAmount = 0.9f;  // 0..1
};

// Procedural surface patterns drawn in the shader from the mesh UVs (times `uvScale`, plus
// `uvOffset`, so they scroll). They mix `patternColor` over the base colour.
enum class SurfacePattern : uint8_t {
    None,
    Checker,   // finish arch
    Stripes,   // diagonal bands on lethal obstacles
    Chevrons,  // arrows along +v (jump pads); scroll v to make them run
    Dots,      // polka dots
    Bands,     // bands across v (lawn stripes along a track, rings round a bar)
};

struct Material {
    Color color = Color::white();  // multiplied with the vertex colours; alpha < 1 blends
    TexturePtr texture{};          // optional picture, sampled at uv * uvScale + uvOffset
    SurfacePattern pattern = SurfacePattern::None;
    Color patternColor = Color::white();
    Vec2 uvScale{1, 1};
    Vec2 uvOffset{0, 0};              // texture offset; change it over time to scroll
    Color emission = Color::black();  // added after lighting (rgb); glowing skins, diamonds
    bool unlit = false;               // colour as is, no light or shadow (fog still applies)
    bool metallic = false;            // mirror-ish: sky reflection and a sharp highlight
    bool water = false;    // swell and ripples: patternColor ripples over color (see Water())
    bool sparkle = false;  // facets twinkle over time (diamonds, gold)
    bool castsShadow = true;
    bool receivesShadow = true;
    bool doubleSided = false;  // draw back faces too (thin cards, flags)

    // Water with the game's palette: `color` is the deep colour, `patternColor` the ripples.
    static Material Water() {
        Material m;
        m.color = Color::Hex(0x2F9BDB);
        m.patternColor = Color::Hex(0x7CC8F0);
        m.water = true;
        m.castsShadow = false;
        return m;
    }
};

// One mesh to draw this frame. The mesh is shared and immutable; the renderer keeps its GPU
// copy while any MeshPtr to it lives.
struct MeshDraw {
    MeshPtr mesh{};
    Mat4 transform{};  // model to world
    Material material{};
};

// One piece of a burst: a small lit cube (or flat square) in world space.
struct Particle {
    Vec3 position{};  // world metres
    Quat rotation{};
    float size = 0.15f;  // edge length, metres
    Color color = Color::white();
    bool flat = false;
};

// A 3D picture drawn inside the interface (the shop's turning skin): its own camera and
// meshes, drawn into the canvas rectangle of the UiView3D command that names it. No shadows,
// sky or fog; the interface below shows through.
struct SceneView {
    RenderCamera camera{};
    DirectionalLight light{};
    AmbientLight ambient{};
    std::vector<MeshDraw> meshes{};
};

// ---------------------------------------------------------------- interface

// 2D affine transform in canvas units: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr bool operator==(const Affine2D&) const = default;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after `o`: (this * o).Apply(p) == this->Apply(o.Apply(p)).
    Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    bool IsIdentity() const { return *this == Affine2D{}; }
    static Affine2D Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    // Positive degrees turn counter-clockwise on screen.
    static Affine2D Rotate(float degrees) {
        float r = degrees * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
        return {cs, -sn, sn, cs, 0, 0};
    }
    static Affine2D Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Scale, then rotate, both about `pivot` (canvas units).
    static Affine2D About(Vec2 pivot, float degrees, Vec2 scale = {1, 1}) {
        return Translate(pivot) * Rotate(degrees) * Scale(scale) * Translate(-pivot);
    }
};

// Soft drop shadow under a rounded rectangle; alpha 0 means none.
struct UiShadow {
    Color color = Color::clear();
    Vec2 offset{0, 8};   // canvas units
    float blur = 24.f;   // width of the soft edge, canvas units
    float spread = 0.f;  // grows (or shrinks) the shadow's shape, canvas units
};

// Rounded rectangle (radius 0: sharp; radius >= half the short side: pill or circle).
struct UiRect {
    Rect2D rect{};                       // canvas units, before `transform`
    Color color = Color::white();        // top colour (and bottom, unless colorBottom is set)
    Color colorBottom = Color::clear();  // vertical gradient when alpha > 0
    float radius = 0;
    float outlineWidth = 0;  // inner outline, canvas units
    Color outlineColor = Color::clear();
    UiShadow shadow{};
    Affine2D transform{};
};

// Picture from a sprite, tinted; `fillAmount` < 1 shows only the left part (progress bars).
// Without a sprite it draws a tinted rectangle.
struct UiImage {
    Rect2D rect{};
    Sprite sprite{};
    Color color = Color::white();
    float fillAmount = 1.f;  // 0..1, horizontal from the left
    Affine2D transform{};
};

// A run of text laid out in `box` by the renderer's FontAtlas (same rules as FontAtlas::Layout).
struct UiText {
    std::string text{};  // UTF-8
    Rect2D box{};
    TextStyle style{};
    Color color = Color::Hex(0x2B2D42);
    float outlineWidth = 0;  // canvas units; at most about a sixth of the size
    Color outlineColor = Color::clear();
    Color shadowColor = Color::clear();  // drop shadow when alpha > 0
    Vec2 shadowOffset{0, 3};
    Affine2D transform{};
};

// Clip: commands after a push are cut to `rect` (canvas units, axis-aligned; intersected
// with any enclosing clip) until the matching pop. Unbalanced pops are ignored.
struct UiClipPush {
    Rect2D rect{};
};
struct UiClipPop {};

// Draws RenderFrame::views[view] into `rect` at this point of the interface order.
struct UiView3D {
    Rect2D rect{};
    int view = 0;
};

using UiCommand = std::variant<UiRect, UiImage, UiText, UiClipPush, UiClipPop, UiView3D>;

// Interface commands in painter's order (later on top).
struct UiDrawList {
    std::vector<UiCommand> commands{};
    UiRect& Add(UiRect r) { return std::get<UiRect>(commands.emplace_back(r)); }
    UiImage& Add(UiImage i) { return std::get<UiImage>(commands.emplace_back(std::move(i))); }
    UiText& Add(UiText t) { return std::get<UiText>(commands.emplace_back(std::move(t))); }
    void PushClip(Rect2D r) { commands.emplace_back(UiClipPush{r}); }
    void PopClip() { commands.emplace_back(UiClipPop{}); }
    void AddView(Rect2D r, int view) { commands.emplace_back(UiView3D{r, view}); }
    void Clear() { commands.clear(); }
};

// ---------------------------------------------------------------- frame

struct RenderFrame {
    float time = 0;  // seconds, drives water ripples and sparkles; any steady clock
    RenderCamera camera{};
    DirectionalLight light{};
    AmbientLight ambient{};
    SkyGradient sky{};
    Fog fog{};
    std::vector<MeshDraw> meshes{};
    std::vector<Particle> particles{};
    std::vector<SceneView> views{};  // 3D pictures used by UiView3D commands
    UiDrawList ui{};
    // Empties the per-frame lists but keeps their storage and the settings.
    void ClearDraws() {
        meshes.clear();
        particles.clear();
        views.clear();
        ui.Clear();
    }
};

// Where to draw, in framebuffer pixels: the whole drawable, and the canvas rectangle inside
// it (720 x uiHeight canvas units, fitted and centred; top-left origin).
struct Viewport {
    int width = 720, height = 1280;
    int canvasX = 0, canvasY = 0, canvasW = 720, canvasH = 1280;
    float uiHeight = kCanvasMinHeight;  // the canvas's height in canvas units
    // Drawable pixels at the top and bottom under a notch or the home bar, as the platform
    // reports them; negative: it reports none.
    float safeTop = -1, safeBottom = -1;
};

// Fits the canvas into a drawable of w x h pixels: as tall as the drawable's shape asks
// (CanvasHeightFor), centred, keeping its proportions.
inline Viewport FitCanvas(int w, int h) {
    Viewport v;
    v.width = w > 1 ? w : 1;
    v.height = h > 1 ? h : 1;
    v.uiHeight = CanvasHeightFor(static_cast<float>(v.width), static_cast<float>(v.height));
    double scale = std::min(v.width / double(kCanvasWidth), v.height / double(v.uiHeight));
    v.canvasW = std::clamp(static_cast<int>(std::lround(kCanvasWidth * scale)), 1, v.width);
    v.canvasH = std::clamp(static_cast<int>(std::lround(v.uiHeight * scale)), 1, v.height);
    v.canvasX = (v.width - v.canvasW) / 2;
    v.canvasY = (v.height - v.canvasH) / 2;
    return v;
}

}  // namespace wm
