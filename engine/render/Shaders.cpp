/*
 * Supplies the GLSL source for the mesh, particle, shadow, sky, interface and picture passes, plus
 * the define lines that cut the mesh source down to one feature set. Mesh and particle vertex
 * stages both feed kMeshFS, so the varying macros are expanded with "out" on one side and "in" on
 * the other to keep the declarations matched. The strings carry no #version line, and kUiFS needs
 * UI_MODE, so that text and the defines must go ahead of a source when it is compiled. Uniform
 * names and attribute locations are a contract with the C++ side.
 */
#include "engine/render/Shaders.h"

#include <string>

namespace wm::shaders {

// Lit per vertex (vAmbient, vDirect, vFogDistance) unless a material needs the light per
// fragment (highlights, derivative normals); the linker drops what a variant does not read.
#define WM_MESH_VARYINGS(dir)                                                                 \
    dir " vec3 vWorld;\n" dir " vec3 vNormal;\n" dir " vec4 vColor;\n" dir " vec2 vUv;\n" dir \
        " vec3 vShadow;\n" dir " vec3 vAmbient;\n" dir " vec3 vDirect;\n" dir                 \
        " float vFogDistance;\n"

// Water is lit per vertex too, from the swell's own slope, and flat: each facet keeps the
// light of one corner, which keeps the faceted glints without derivatives per fragment.
#define WM_WATER_VARYINGS(dir)                                                \
    "flat " dir                                                               \
    " vec3 vWaterAmbient;\n"                                                  \
    "flat " dir                                                               \
    " vec3 vWaterDirect;\n"                                                   \
    "flat " dir " vec3 vWaterGlint;\n" /* the reflected sky, and how much: */ \
        dir " vec4 vWaterSky;\n"

// Light of a facet at one corner. Faceted meshes carry one normal per facet, so this equals
// what the fragment stage would compute, at a fraction of the cost on a CPU rasteriser.
#define WM_VERTEX_LIGHT                                                   \
    "uniform vec3 uLightColor;\n"                                         \
    "uniform vec3 uAmbientSky;\n"                                         \
    "uniform vec3 uAmbientGround;\n"                                      \
    "uniform vec3 uCameraPos;\n"                                          \
    "void VertexLight(vec3 world, vec3 n) {\n"                            \
    "    vec3 toCam = uCameraPos - world;\n"                              \
    "    vFogDistance = length(toCam);\n"                                 \
    "    if (dot(n, toCam) < 0.0) n = -n;\n"                              \
    "    vAmbient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);\n" \
    "    vDirect = uLightColor * max(dot(n, uLightDir), 0.0);\n"          \
    "}\n"

// Turns a feature key into preprocessor text: kFog | kTextured gives the TEXTURED line, then the
// FOG line. Key 0 gives an empty string, which is the plain variant lit per vertex without
// shadows, and bits absent from the table are ignored. Both stages of a mesh program need the same
// text, because WATER and SHADOWS are tested in both: a fragment stage built alone with WATER
// would read varyings its vertex stage never wrote.
std::string MeshDefines(int key) {
    // The names must match the #ifdef tests in the shaders letter for letter. A mismatch still
    // compiles, but leaves the feature off without an error. Table order, not bit order, sets the
    // order of the lines.
    static const struct {
        int bit;
        const char* name;
    } kNames[] = {{kUnlit, "UNLIT"},     {kMetallic, "METALLIC"},     {kWater, "WATER"},
                  {kSparkle, "SPARKLE"}, {kReceiveShadow, "SHADOWS"}, {kTextured, "TEXTURED"},
                  {kFog, "FOG"},         {kPattern, "PATTERN"}};
    std::string out;
    // The newline ends the directive, so the next define or the shader source starts on its own
    // line. The shaders test only whether a name is defined, so writing 0 here would still switch
    // the feature on.
    for (const auto& n : kNames)
        if (key & n.bit) out += std::string("#define ") + n.name + " 1\n";
    return out;
}

// Moves water before anything reads the world position, so lighting, shadow lookup and clip
// position agree on the displaced surface. The slope constants are amplitude times frequency
// (0.045 * 1.3 = 0.0585, 0.035 * 1.9 = 0.0665) and must change with the swell. The shadow offset
// is scaled by 0.5 where the surface faces the light and by 1.5 where it is edge-on or turned
// away. vShadow maps clip space to 0..1 without dividing by w, so uShadowMatrix has to be an
// orthographic projection. VertexLight is spliced in after uLightDir because it uses that uniform.
const std::string_view kMeshVS = WM_MESH_VARYINGS("out") WM_WATER_VARYINGS("out") R"glsl(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;

uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
uniform vec3 uLightDir;
uniform float uTime;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
)glsl" WM_VERTEX_LIGHT R"glsl(

vec3 SkyColor(vec3 dir) {
    float t = clamp(dir.y / 0.3, 0.0, 1.0);
    return mix(uSkyHorizon, uSkyTop, pow(t, 0.7));
}

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(uNormalMatrix * aNormal);
#ifdef WATER
    // A gentle swell, and its slope for the light.
    float t = uTime;
    float a1 = world.x * 1.3 + t * 1.1, a2 = world.z * 1.9 - t * 0.9;
    float a3 = (world.x + world.z) * 3.1 + t * 1.7;
    world.y += 0.045 * sin(a1) + 0.035 * sin(a2) + 0.02 * sin(a3);
    // The mesh's cells are too coarse to show the shortest wave's slope: light leaves it out.
    vec3 wn = normalize(vec3(-0.0585 * cos(a1), 1.0, -0.0665 * cos(a2)));
    vec3 V = normalize(uCameraPos - world.xyz);
    if (dot(wn, V) < 0.0) wn = -wn;
    float facing = max(dot(wn, V), 0.0);
    float nh = max(dot(wn, normalize(uLightDir + V)), 0.0);
    float rim = 1.0 - facing;
    vWaterAmbient = mix(uAmbientGround, uAmbientSky, wn.y * 0.5 + 0.5);
    vWaterDirect = uLightColor * max(dot(wn, uLightDir), 0.0);
    vWaterSky = vec4(SkyColor(reflect(-V, wn)), rim * rim * rim * rim * 0.45);
    vWaterGlint = uLightColor * (pow(nh, 90.0) * 0.9);
#endif
    vWorld = world.xyz;
    vNormal = n;
    vColor = aColor;
    vUv = aUv;
#ifdef SHADOWS
    // Normal offset: push the lookup point off the surface, more where the light grazes it.
    float ndl = clamp(dot(n, uLightDir), 0.0, 1.0);
    vec3 lookup = world.xyz + n * uShadowNormalOffset * (1.5 - ndl);
    vShadow = (uShadowMatrix * vec4(lookup, 1.0)).xyz * 0.5 + 0.5;
#else
    vShadow = vec3(0.5);
#endif
    VertexLight(world.xyz, n);
    gl_Position = uViewProj * world;
}
)glsl";

// Builds each instance as local shape, squash, scale, rotation, then translation. The squash comes
// before the rotation, so it follows the particle's own y axis: with size 0.5 and iFlat 1, a
// corner at y = 0.5 lands at 0.5 * 0.18 * 0.5 = 0.045 instead of 0.25. Rotate holds only for unit
// quaternions, and nothing here normalises iRotation. vShadow and vUv are constants and the water
// outputs are not written, so a particle variant must not rely on SHADOWS, TEXTURED, PATTERN or
// WATER for meaningful results.
const std::string_view kParticleVS = WM_MESH_VARYINGS("out") WM_WATER_VARYINGS("out") R"glsl(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in vec4 iPosSize;
layout(location = 5) in vec4 iRotation;
layout(location = 6) in vec4 iColor;
layout(location = 7) in float iFlat;

uniform mat4 uViewProj;
uniform vec3 uLightDir;
)glsl" WM_VERTEX_LIGHT R"glsl(

vec3 Rotate(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}

void main() {
    vec3 local = aPosition * vec3(1.0, mix(1.0, 0.18, iFlat), 1.0) * iPosSize.w;
    vec3 world = iPosSize.xyz + Rotate(iRotation, local);
    vWorld = world;
    vNormal = Rotate(iRotation, aNormal);
    vColor = iColor;
    vUv = vec2(0.0);
    vShadow = vec3(0.5);
    VertexLight(world, vNormal);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)glsl";

// One source, compiled per feature set: a software rasteriser runs every branch of a shader,
// so each material only pays for what it uses.
const std::string_view kMeshFS = WM_MESH_VARYINGS("in") WM_WATER_VARYINGS("in") R"glsl(
layout(location = 0) out vec4 oColor;

uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uPattern;
uniform vec4 uPatternColor;
uniform vec4 uUvTransform;   // scale.xy, offset.xy
uniform sampler2D uTexture;
uniform highp sampler2DShadow uShadowMap;
uniform vec4 uShadowParams;  // texel size.xy, strength, depth bias
uniform vec3 uLightDir;      // towards the light
uniform vec3 uLightColor;    // colour times intensity
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uCameraPos;
uniform vec4 uFog;           // start, end, max amount, unused
uniform vec3 uFogColor;
uniform float uTime;

vec3 SkyColor(vec3 dir) {
    float t = clamp(dir.y / 0.3, 0.0, 1.0);
    return mix(uSkyHorizon, uSkyTop, pow(t, 0.7));
}

#ifdef SHADOWS
float ShadowLight() {
    vec3 s = vShadow;
    if (s.x <= 0.0 || s.y <= 0.0 || s.x >= 1.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    float z = s.z - uShadowParams.w;
    // Two bilinear comparisons (each already a 2 x 2 filter) a texel apart give a soft edge.
    vec2 t = uShadowParams.xy * 0.6;
    float sum =
        0.5 * (texture(uShadowMap, vec3(s.xy - t, z)) + texture(uShadowMap, vec3(s.xy + t, z)));
    // Fade out towards the border of the shadowed region instead of cutting off.
    vec2 edge = min(s.xy, vec2(1.0) - s.xy);
    float fade = clamp(min(edge.x, edge.y) * 25.0, 0.0, 1.0);
    return mix(1.0, sum, fade);
}
#endif

#ifdef PATTERN
// Anti-aliased square wave: 0 or 1 in alternating half periods of x.
float Square(float x) {
    float w = max(fwidth(x), 1e-4);
    float f = abs(fract(x) - 0.5);
    return clamp((0.25 - f) / w + 0.5, 0.0, 1.0);
}

float PatternMask(vec2 uv) {
    if (uPattern == 1) {
        float a = Square(uv.x), b = Square(uv.y);
        return a * (1.0 - b) + b * (1.0 - a);
    }
    if (uPattern == 2) return Square((uv.x + uv.y) * 0.5);
    if (uPattern == 3) return Square(uv.y + abs(fract(uv.x) - 0.5));
    if (uPattern == 4) {
        float d = length(fract(uv) - 0.5);
        float w = max(fwidth(d), 1e-4);
        return clamp((0.28 - d) / w + 0.5, 0.0, 1.0);
    }
    if (uPattern == 5) return Square(uv.y);
    return 0.0;
}
#endif

#if defined(METALLIC) || defined(SPARKLE)
#define FRAGMENT_LIGHT 1
#endif

#ifdef WATER
// A sine from two parabolas (within 6 %): the ripples need its shape, not its precision, and
// a CPU rasteriser pays dearly for four true sines per water pixel.
float Wave(float x) {
    float u = fract(x * 0.15915494 + 0.5) * 2.0 - 1.0;  // the phase in -1..1, as x / pi
    return 4.0 * u * (1.0 - abs(u));
}
#endif

void main() {
#ifdef FRAGMENT_LIGHT
    vec3 toCam = uCameraPos - vWorld;
    float dist = length(toCam);
    vec3 V = toCam / max(dist, 1e-4);
    vec3 n = normalize(vNormal);
    // Back faces (double-sided meshes) face the viewer.
    if (dot(n, V) < 0.0) n = -n;
#else
    float dist = vFogDistance;
#endif

    vec4 base = uColor * vColor;
#if defined(TEXTURED) || defined(PATTERN)
    vec2 uv = vUv * uUvTransform.xy + uUvTransform.zw;
#endif
#ifdef TEXTURED
    base *= texture(uTexture, uv);
#endif
#ifdef PATTERN
    base.rgb = mix(base.rgb, uPatternColor.rgb, PatternMask(uv) * uPatternColor.a);
#endif
#ifdef WATER
    // Ripple lines drift slowly; the offset scrolls them on top.
    vec2 p = vWorld.xz * 0.55 + uUvTransform.zw;
    float t = uTime;
    float r = Wave(p.x * 1.9 + Wave(p.y * 1.3 + t * 0.7) * 1.7 + t * 0.5) +
              Wave(p.y * 2.4 + Wave(p.x * 1.2 - t * 0.6) * 1.5 - t * 0.4);
    float rw = max(fwidth(r), 1e-3);
    float ripple = smoothstep(1.25 - rw, 1.25 + rw, r) * 0.85;
    base.rgb = mix(uColor.rgb, uPatternColor.rgb, ripple);
#endif

#ifdef UNLIT
    vec3 color = base.rgb;
#else
#ifdef SHADOWS
    float shadow = mix(1.0, ShadowLight(), uShadowParams.z);
#else
    float shadow = 1.0;
#endif
#if defined(WATER)
    vec3 color = base.rgb * (vWaterAmbient + vWaterDirect * shadow);
    color = mix(color, vWaterSky.rgb, vWaterSky.a) + vWaterGlint * shadow;
#elif defined(FRAGMENT_LIGHT)
    float ndl = max(dot(n, uLightDir), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 color = base.rgb * (ambient + uLightColor * (ndl * shadow));
#else
    vec3 color = base.rgb * (vAmbient + vDirect * shadow);
#endif
#ifdef FRAGMENT_LIGHT
    vec3 H = normalize(uLightDir + V);
    float nh = max(dot(n, H), 0.0);
    float facing = max(dot(n, V), 0.0);
#endif
#ifdef METALLIC
    vec3 env = SkyColor(reflect(-V, n));
    float mfres = 0.3 + 0.7 * pow(1.0 - facing, 3.0);
    color = mix(color, env * mix(vec3(1.0), base.rgb, 0.6) * 1.05, mfres * 0.6);
    color += uLightColor * (pow(nh, 48.0) * 0.8 * shadow);
#endif
#ifdef SPARKLE
    // Each facet glints now and then, out of step with its neighbours.
    float h = fract(sin(dot(floor(n * 9.0 + 0.5), vec3(12.9898, 78.233, 37.719))) * 43758.5453);
    float glint = pow(max(sin(uTime * 2.6 + h * 6.2831), 0.0), 14.0);
    color += vec3(0.9) * glint + base.rgb * pow(1.0 - facing, 2.0) * 0.35;
    color += uLightColor * (pow(nh, 32.0) * 0.6);
#endif
#endif
    color += uEmission;
#ifdef FOG
    float f = smoothstep(uFog.x, uFog.y, dist) * uFog.z;
    color = mix(color, uFogColor, f);
#endif
    oColor = vec4(color, base.a);
}
)glsl";

// Takes the two matrices already multiplied, light transform on the left, so each vertex costs one
// transform. Reading location 0 alone is what allows the merged, positions-only buffers to be
// drawn. The light transform must be the one kMeshVS receives as uShadowMatrix, or stored and
// compared depths would not match. The water swell is not applied here.
const std::string_view kShadowVS = R"glsl(
layout(location = 0) in vec3 aPosition;
uniform mat4 uShadowModel;  // shadow matrix times model
void main() { gl_Position = uShadowModel * vec4(aPosition, 1.0); }
)glsl";

// Depth comes from the rasteriser, so there is no colour output to write. Nothing is discarded
// either: a caster's texture or colour alpha has no effect on the shape of its shadow.
const std::string_view kShadowFS = R"glsl(
void main() {}
)glsl";

// Vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), so one triangle overlaps the whole
// viewport without a diagonal seam. Draw exactly three vertices; no attributes are read, though a
// core profile still wants a vertex array bound. With z equal to w the depth is 1.0, which passes
// against a depth buffer cleared to 1 only under a less-or-equal test.
const std::string_view kSkyVS = R"glsl(
out vec2 vNdc;
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    // On the far plane: drawn after the opaque meshes, only where none of them is.
    gl_Position = vec4(p, 1.0, 1.0);
}
)glsl";

const std::string_view kSkyFS = R"glsl(
in vec2 vNdc;
layout(location = 0) out vec4 oColor;
uniform mat4 uInvViewProj;  // inverse of projection times the view's rotation
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
void main() {
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(p.xyz / p.w);
    float t = clamp(d.y / 0.3, 0.0, 1.0);
    // Half a step of noise hides the 8-bit bands of a long, gentle gradient.
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    oColor = vec4(mix(uSkyHorizon, uSkyTop, pow(t, 0.7)) + (n - 0.5) / 255.0, 1.0);
}
)glsl";

// Scale and offset take canvas units to clip space: for a canvas 1280 wide, 2/1280 and -1 put x =
// 640 at 0. The flat outputs come from one vertex of each triangle, so all corners of a quad must
// carry equal parameters and second colour, or its two halves would differ. vColor is interpolated
// and may vary between corners.
const std::string_view kUiVS = R"glsl(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
layout(location = 4) in vec4 aParams2;
layout(location = 5) in vec4 aColor2;

uniform vec4 uCanvasToClip;  // scale.xy, offset.xy

out vec2 vUv;
out vec4 vColor;
flat out vec4 vParams;
flat out vec4 vParams2;
flat out vec4 vColor2;

void main() {
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    vParams2 = aParams2;
    vColor2 = aColor2;
    gl_Position = vec4(aPos * uCanvasToClip.xy + uCanvasToClip.zw, 0.0, 1.0);
}
)glsl";

// Every mode outputs premultiplied colour, so blending must be ONE, ONE_MINUS_SRC_ALPHA. For boxes
// vUv is the offset from the centre, and RoundBox is negative inside: half size 50 x 20 and radius
// 5 give 0 at (50, 0), where cover is 0.5. Dividing by the screen derivative turns distance into
// pixels, keeping edges about one pixel wide at any scale. Folding in the veil equals drawing it
// afterwards only if whatever lies beneath was veiled too; alpha stays unchanged for that reason.
// Quads above the veil need uVeil.a = 0.
const std::string_view kUiFS = R"glsl(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vParams;
flat in vec4 vParams2;
flat in vec4 vColor2;
layout(location = 0) out vec4 oColor;

uniform sampler2D uImage;  // premultiplied alpha
uniform sampler2D uFont;   // distance field in .r
uniform vec4 uVeil;        // a translucent colour over all of this (rgb straight, a)

float RoundBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

vec4 Premul(vec4 c) { return vec4(c.rgb * c.a, c.a); }

void main() {
    // Compiled once per mode: a software rasteriser would otherwise run every branch.
    const float mode = float(UI_MODE);
    if (mode < 0.5) {
        // Rounded rectangle, with an optional inner outline.
        float d = RoundBox(vUv, vParams.xy, vParams.z);
        float aa = max(length(vec2(dFdx(d), dFdy(d))), 1e-4);
        float cover = clamp(0.5 - d / aa, 0.0, 1.0);
        vec4 c = vColor;
        if (vParams.w > 0.0) {
            float inner = clamp(0.5 - (d + vParams.w) / aa, 0.0, 1.0);
            c = mix(vColor2, c, inner);
        }
        oColor = Premul(c) * cover;
    } else if (mode < 1.5) {
        // Soft shadow: the shape blurred over vParams.w units.
        float d = RoundBox(vUv, vParams.xy, vParams.z);
        float blur = max(vParams.w, 1e-3);
        float a = 1.0 - smoothstep(-blur * 0.5, blur * 0.5, d);
        oColor = Premul(vColor) * (a * a);
    } else if (mode < 2.5) {
        oColor = texture(uImage, vUv) * Premul(vColor);
    } else {
        float d = texture(uFont, vUv).r;
        float aa = max(length(vec2(dFdx(d), dFdy(d))), 1e-4) * 0.7 + vParams.y;
        float fill = smoothstep(0.5 - aa, 0.5 + aa, d);
        vec4 f = Premul(vColor) * fill;
        if (vParams.x > 0.0) {
            float edge = 0.5 - vParams.x;
            float outer = smoothstep(edge - aa, edge + aa, d);
            f += Premul(vColor2) * outer * (1.0 - f.a);
        }
        oColor = f;
    }
    // Under the veil: what the veil drawn over this would leave (premultiplied).
    oColor.rgb = oColor.rgb * (1.0 - uVeil.a) + uVeil.rgb * (uVeil.a * oColor.a);
}
)glsl";

// Same covering triangle as the sky's, but vUv runs 0..2 across it, so the visible part spans
// 0..1: the corner at (3,-1) carries (2,0). The uv origin is bottom left like the framebuffer's,
// so a rendered picture needs no flip. Of the two fragment shaders that read vUv, kCopyFS can fold
// in a veil and kFxaaFS cannot.
const std::string_view kPostVS = R"glsl(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// The scene picture scaled to the screen with a fast approximate anti-aliasing filter: it
// blends across the facet edges it finds in the luma, so edges stay smooth without
// multisampling (which a software rasteriser pays for in full on every fragment).
const std::string_view kFxaaFS = R"glsl(
in vec2 vUv;
layout(location = 0) out vec4 oColor;
uniform sampler2D uScene;
uniform vec2 uTexel;  // one scene texel in uv units

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    vec3 m = texture(uScene, vUv).rgb;
    float lNW = Luma(texture(uScene, vUv + vec2(-0.5, -0.5) * uTexel).rgb);
    float lNE = Luma(texture(uScene, vUv + vec2(0.5, -0.5) * uTexel).rgb);
    float lSW = Luma(texture(uScene, vUv + vec2(-0.5, 0.5) * uTexel).rgb);
    float lSE = Luma(texture(uScene, vUv + vec2(0.5, 0.5) * uTexel).rgb);
    float lM = Luma(m);
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    if (lMax - lMin < max(0.04, lMax * 0.12)) {
        oColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
    float reduce = max((lNW + lNE + lSW + lSE) * (0.25 / 8.0), 1.0 / 128.0);
    float rcpMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcpMin, vec2(-6.0), vec2(6.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUv - dir * (1.0 / 6.0)).rgb +
                    texture(uScene, vUv + dir * (1.0 / 6.0)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb +
                               texture(uScene, vUv + dir * 0.5).rgb);
    float lB = Luma(b);
    oColor = vec4((lB < lMin || lB > lMax) ? a : b, 1.0);
}
)glsl";

// The scene picture scaled to the screen, bilinear.
const std::string_view kCopyFS = R"glsl(
in vec2 vUv;
layout(location = 0) out vec4 oColor;
uniform sampler2D uScene;
uniform vec4 uVeil;  // a translucent colour over the picture (rgb straight, a)
void main() {
    vec4 c = texture(uScene, vUv);
    oColor = vec4(mix(c.rgb, uVeil.rgb, uVeil.a), c.a);
}
)glsl";

#undef WM_MESH_VARYINGS

}  // namespace wm::shaders
