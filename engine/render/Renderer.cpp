// The renderer's set-up and its frame: the scene target, the shadow and scene passes, the
// present, then the interface (each pass in a file of its own), and screenshots.
#include "engine/render/Renderer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "engine/core/Log.h"
#include "engine/graphics/Primitives.h"
#include "engine/render/RendererImpl.h"
#include "engine/render/Shaders.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace wm {

void MeshLocations::Resolve(gl::Program& p) {
    // Done once for each built variant, so the draw loops use plain numbers instead of looking
    // names up. A uniform that the variant does not use gets -1, and setting that has no effect.
    model = p.Loc("uModel");
    normalMatrix = p.Loc("uNormalMatrix");
    viewProj = p.Loc("uViewProj");
    shadowMatrix = p.Loc("uShadowMatrix");
    shadowNormalOffset = p.Loc("uShadowNormalOffset");
    lightDir = p.Loc("uLightDir");
    time = p.Loc("uTime");
    color = p.Loc("uColor");
    emission = p.Loc("uEmission");
    pattern = p.Loc("uPattern");
    patternColor = p.Loc("uPatternColor");
    uvTransform = p.Loc("uUvTransform");
    texture = p.Loc("uTexture");
    shadowMap = p.Loc("uShadowMap");
    shadowParams = p.Loc("uShadowParams");
    lightColor = p.Loc("uLightColor");
    ambientSky = p.Loc("uAmbientSky");
    ambientGround = p.Loc("uAmbientGround");
    skyTop = p.Loc("uSkyTop");
    skyHorizon = p.Loc("uSkyHorizon");
    cameraPos = p.Loc("uCameraPos");
    fog = p.Loc("uFog");
    fogColor = p.Loc("uFogColor");
}

std::unique_ptr<Renderer> Renderer::Create(const RendererSettings& settings, std::string* error) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->impl_ = std::make_unique<Impl>();
    r->impl_->settings = settings;
    // When set-up fails, r goes out of scope here and Impl's destructor deletes the GL objects
    // made so far.
    if (!r->impl_->Init(error)) return nullptr;
    return r;
}

Renderer::~Renderer() = default;

const RenderStats& Renderer::stats() const { return impl_->stats; }
void Renderer::SetRenderScale(float scale) {
    impl_->settings.renderScale = std::isfinite(scale) && scale > 0.f ? scale : 0.f;
}
bool Renderer::softwareRasterizer() const { return impl_->software; }
FontAtlas& Renderer::fonts() { return *impl_->fonts; }
std::shared_ptr<FontAtlas> Renderer::sharedFonts() const { return impl_->fonts; }

bool Renderer::Impl::Init(std::string* error) {
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        Debug::LogError(msg);
        return false;
    };
#ifndef __EMSCRIPTEN__  // WebGL 2 was asked for by the window
    if (epoxy_gl_version() < 33)
        return fail("wobblemoor: the renderer needs OpenGL 3.3 (found " +
                    std::to_string(epoxy_gl_version()) + ")");
#endif
    fonts = settings.fonts ? settings.fonts : std::make_shared<FontAtlas>();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string rendererName = name ? name : "";
#ifdef __EMSCRIPTEN__
    // WebGL names itself only ("WebKit WebGL"); the device behind it (SwiftShader in a browser
    // without a GPU) comes from the debug extension where the browser offers it.
    char unmasked[256] = {};
    EM_ASM(
        {
            const gl = GL.currentContext && GL.currentContext.GLctx;
            const ext = gl && gl.getExtension('WEBGL_debug_renderer_info');
            const n = ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : '';
            if (n) stringToUTF8(String(n), $0, $1);
        },
        unmasked, sizeof(unmasked));
    if (unmasked[0]) rendererName += std::string(" / ") + unmasked;
#endif
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software"})
        if (rendererName.find(soft) != std::string::npos) software = true;
#if defined(__GLIBC__)
    // A software rasteriser's front end allocates and frees large buffers on every draw.
    // Left to its defaults, malloc hands that memory back to the kernel once freed and takes
    // it again on the next draw, so each frame paid for heap trims and page faults on this
    // thread (about an eighth of its time under llvmpipe). Kept, the heap stays at its peak.
    if (software) {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
    }
#endif

    GLint windowSamples = 0;
    glGetIntegerv(GL_SAMPLES, &windowSamples);
    windowMultisampled = windowSamples > 1;

    using namespace shaders;
    if (!shadowProgram.Build("shadow", kShadowVS, kShadowFS) ||
        !skyProgram.Build("sky", kSkyVS, kSkyFS) || !BuildUiPrograms() ||
        !Variant(kReceiveShadow | kFog, false))
        return fail("wobblemoor: the renderer's shaders do not build (see the log)");
    // The usual materials are compiled one per frame after the first (which compiles only
    // what it draws), so play does not stall on a compile and the start does not wait.
    for (int key : {kFog, kReceiveShadow | kFog | kPattern, kReceiveShadow | kFog | kWater,
                    kReceiveShadow | kFog | kMetallic, kReceiveShadow | kFog | kSparkle, 0})
        warmUpVariants.push_back({key, false});
    warmUpVariants.push_back({kFog, true});
    shadowModelLoc = shadowProgram.Loc("uShadowModel");
    if (settings.edgeFilter) {
        if (!fxaaProgram.Build("fxaa", kPostVS, kFxaaFS))
            Debug::LogWarning("Renderer: the edge filter does not build; the scene is drawn plain");
        fxaaProgram.Use();
        fxaaProgram.Set("uScene", 0);
    }
    if (!copyProgram.Build("copy", kPostVS, kCopyFS))
        return fail("wobblemoor: the renderer's shaders do not build (see the log)");
    copyProgram.Use();
    copyProgram.Set("uScene", 0);
    for (gl::Program& p : uiPrograms) {
        p.Use();
        p.Set("uImage", 0);
        p.Set("uFont", 1);
        glUniform4f(p.Loc("uCanvasToClip"), 2.f / kCanvasWidth, -2.f / kCanvasMinHeight, -1.f, 1.f);
    }

    glGenVertexArrays(1, &emptyVao);

    InitShadowMaps();
    InitTextures();
    InitParticles();
    InitUiStream();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) Debug::LogWarningf("Renderer: GL error {:#x} during set-up", err);
    return true;
}

void Renderer::Impl::InitShadowMaps() {
    // Shadow map: depth texture with hardware comparison, bilinear for softer PCF. Sixteen
    // bits resolve millimetres over the light box and halve what a CPU rasteriser fetches.
    shadowSize = std::clamp(settings.shadowMapSize, 256, 4096);
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize, shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Debug::LogError("Renderer: shadow framebuffer incomplete; shadows are off");
        glDeleteFramebuffers(1, &shadowFbo);
        shadowFbo = 0;
    }
    // The static casters' own map, copied under the moving ones each frame they move.
#ifdef __EMSCRIPTEN__
    copyImage = false;  // WebGL 2 has no image copy: every caster is drawn each time
#else
    copyImage = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
#endif
    if (shadowFbo && copyImage) {
        glGenTextures(1, &staticShadowTex);
        glBindTexture(GL_TEXTURE_2D, staticShadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize, shadowSize, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &staticShadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, staticShadowTex,
                               0);
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) copyImage = false;
    } else {
        copyImage = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::InitTextures() {
    // 1 x 1 white for untextured images.
    glGenTextures(1, &whiteTex);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &fontTex);
    glBindTexture(GL_TEXTURE_2D, fontTex);
    const uint8_t zero = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &zero);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Renderer::Impl::InitParticles() {
    // Unit cube for particles, plus a per-instance stream.
    MeshData cube = Primitives::Box({1, 1, 1});
    glGenVertexArrays(1, &cubeVao);
    glBindVertexArray(cubeVao);
    glGenBuffers(1, &cubeVbo);
    glBindBuffer(GL_ARRAY_BUFFER, cubeVbo);
    glBufferData(GL_ARRAY_BUFFER, cube.vertices.size() * sizeof(Vertex), cube.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          GlOffset(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          GlOffset(offsetof(Vertex, normal)));
    glGenBuffers(1, &cubeIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cubeIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, cube.indices.size() * sizeof(uint32_t),
                 cube.indices.data(), GL_STATIC_DRAW);
    cubeIndexCount = static_cast<GLsizei>(cube.indices.size());
    glGenBuffers(1, &instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    constexpr GLsizei kStride = 13 * sizeof(float);
    for (int i = 0; i < 4; ++i) {
        GLuint loc = 4 + i;
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, i == 3 ? 1 : 4, GL_FLOAT, GL_FALSE, kStride,
                              GlOffset(static_cast<uintptr_t>(i * 4 * sizeof(float))));
        glVertexAttribDivisor(loc, 1);
    }
}

void Renderer::Impl::InitUiStream() {
    // Interface stream.
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    const struct {
        GLuint loc;
        GLint n;
        size_t off;
    } attrs[] = {{0, 2, offsetof(UiVertex, x)},  {1, 2, offsetof(UiVertex, u)},
                 {2, 4, offsetof(UiVertex, r)},  {3, 4, offsetof(UiVertex, p0)},
                 {4, 4, offsetof(UiVertex, p1)}, {5, 4, offsetof(UiVertex, c2)}};
    for (auto& a : attrs) {
        glEnableVertexAttribArray(a.loc);
        glVertexAttribPointer(a.loc, a.n, GL_FLOAT, GL_FALSE, sizeof(UiVertex), GlOffset(a.off));
    }
    glBindVertexArray(0);
}

Renderer::Impl::~Impl() {
    // The GL context must still be current for the deletions here. The programs are not in these
    // lists, because gl::Program deletes its own object.
    ReleaseSceneTarget();
    for (auto& [k, m] : meshes) Release(m);
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.tex);
    GLuint texs[] = {shadowTex, whiteTex, fontTex, staticShadowTex};
    // GL skips names that are zero, so objects that were not made, such as a static shadow map
    // without image copy, need no test here.
    glDeleteTextures(4, texs);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (staticShadowFbo) glDeleteFramebuffers(1, &staticShadowFbo);
    GLuint vaos[] = {emptyVao, cubeVao, uiVao};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[] = {cubeVbo, cubeIbo, instanceVbo, uiVbo, uiIbo};
    glDeleteBuffers(5, bufs);
}

bool Renderer::Impl::BuildUiPrograms() {
    for (int mode = 0; mode < kUiModes; ++mode) {
        // Each mode gets a program of its own, with the mode fixed as a constant at compile time.
        // The define can stand first in the body because Compile puts the version header in front
        // of it.
        std::string fs =
            "#define UI_MODE " + std::to_string(mode) + "\n" + std::string(shaders::kUiFS);
        if (!uiPrograms[mode].Build("ui#" + std::to_string(mode), shaders::kUiVS, fs)) return false;
    }
    return true;
}

// Gives the program for a set of feature bits, building it on first use. Meshes and particles have
// separate caches because the same key goes with a different vertex stage. The cache keeps the
// variant behind a unique_ptr, so the returned pointer survives later insertions.
MeshVariant* Renderer::Impl::Variant(int key, bool particles) {
    auto& cache = particles ? particleVariants : meshVariants;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    auto v = std::make_unique<MeshVariant>();
    std::string defs = shaders::MeshDefines(key);
    std::string vs = defs + std::string(particles ? shaders::kParticleVS : shaders::kMeshVS);
    std::string fs = defs + std::string(shaders::kMeshFS);
    std::string name = (particles ? "particle#" : "mesh#") + std::to_string(key);
    MeshVariant* out = nullptr;
    if (v->program.Build(name, vs, fs)) {
        v->locs.Resolve(v->program);
        out = v.get();
    }
    // A failed build is remembered as null, so it is not retried every frame.
    cache[key] = out ? std::move(v) : nullptr;
    return out;
}

int Renderer::Impl::VariantKey(const Material& m, const LightingState& ls,
                               const RenderFrame& frame) {
    // The key holds just the features that matter together, so that materials share programs where
    // they can. An unlit material drops its metallic, sparkle and shadow bits: unlit, metallic and
    // fogged gives kUnlit | kFog. Water drops the pattern.
    int key = 0;
    if (m.unlit) key |= shaders::kUnlit;
    if (m.water) key |= shaders::kWater;
    if (!m.unlit) {
        if (m.metallic) key |= shaders::kMetallic;
        if (m.sparkle) key |= shaders::kSparkle;
        if (m.receivesShadow && ls.shadows) key |= shaders::kReceiveShadow;
    }
    if (m.texture) key |= shaders::kTextured;
    if (m.pattern != SurfacePattern::None && !m.water) key |= shaders::kPattern;
    if (ls.fog && frame.fog.enabled) key |= shaders::kFog;
    return key;
}

// ---------------------------------------------------------------- frame

void Renderer::Render(const RenderFrame& frame, const Viewport& vp) {
    Impl& im = *impl_;
    ++im.frameNo;
    im.stats = {};
    im.viewport = vp;
    im.viewport.width = std::max(vp.width, 1);
    im.viewport.height = std::max(vp.height, 1);
    if (vp.canvasW <= 0 || vp.canvasH <= 0) im.viewport = FitCanvas(vp.width, vp.height);
    if (!(im.viewport.uiHeight >= kCanvasMinHeight && im.viewport.uiHeight <= kCanvasMaxHeight))
        im.viewport.uiHeight = CanvasHeightFor(static_cast<float>(im.viewport.canvasW),
                                               static_cast<float>(im.viewport.canvasH));

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, im.viewport.width, im.viewport.height);
    Color bar = im.settings.letterbox;
    glClearColor(bar.r, bar.g, bar.b, 1.f);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bool offscreen = im.PrepareSceneTarget();
    // Bars only: the scene's picture covers the canvas (a full-screen clear costs a software
    // rasteriser a pass of its own).
    const Viewport& cv = im.viewport;
    bool bars = cv.canvasX > 0 || cv.canvasY > 0 || cv.canvasW < cv.width || cv.canvasH < cv.height;
    if (!offscreen || bars)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, im.sceneFbo);
        im.targetFbo = im.sceneFbo;
        im.targetX = 0, im.targetY = 0, im.targetW = im.sceneW, im.targetH = im.sceneH;
        glViewport(0, 0, im.sceneW, im.sceneH);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);  // the sky covers the rest
    } else {
        const Viewport& v = im.viewport;
        im.targetFbo = 0;
        im.targetX = v.canvasX, im.targetY = v.height - (v.canvasY + v.canvasH);
        im.targetW = v.canvasW, im.targetH = v.canvasH;
    }
    // A veil is folded into the scene's way to the window only where that way samples a
    // picture (not a multisampled scene resolved straight to the window).
    im.veilAllowed = offscreen && !im.edgeFilter && (im.cpuPresent || im.sceneColorTex != 0);
    if (!(offscreen && im.RenderLate(frame))) {
        im.RenderScene(frame);
        im.BuildUi(frame);
        if (offscreen) im.PresentScene();
        im.DrawUi(frame);
    }

    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    im.SweepCaches();
    if (im.frameNo > 1 && !im.warmUpVariants.empty()) {
        auto [key, particles] = im.warmUpVariants.back();
        im.warmUpVariants.pop_back();
        im.Variant(key, particles);
    } else if (im.frameNo > 1 && im.blit == Impl::Blit::Cold) {
        im.blit = Impl::Blit::Warming;  // the next present builds it
    }
    for (GLenum e = glGetError(); e != GL_NO_ERROR && im.stats.glErrors < 64; e = glGetError()) {
        if (!im.glErrorLogged)
            Debug::LogErrorf("Renderer: GL error {:#x} in frame {}", e, im.frameNo);
        im.glErrorLogged = true;
        ++im.stats.glErrors;
    }
}

bool Renderer::Impl::RenderLate(const RenderFrame& frame) {
    bool views = false;
    for (const UiCommand& c : frame.ui.commands)
        views = views || std::holds_alternative<UiView3D>(c);
    const Viewport& v = viewport;
    const Viewport& lv = lateViewport;
    bool sameView = lv.width == v.width && lv.height == v.height && lv.canvasX == v.canvasX &&
                    lv.canvasY == v.canvasY && lv.canvasW == v.canvasW && lv.canvasH == v.canvasH &&
                    lv.uiHeight == v.uiHeight;
    // 3D views in the interface draw the frame's own meshes, which are gone a frame later.
    if (!cpuPresent || !lateFbo || views || !sameView) {
        latePending = false;
        return false;
    }
    if (latePending) {
        // The last frame's picture is smoothed and scaled on other threads meanwhile.
        SwapLateFrame();
        StartCpuPresent();
        SwapLateFrame();
    }
    RenderScene(frame);
    glFlush();  // the rasteriser starts on it while the last frame is shown
    if (latePending) {
        SwapLateFrame();  // the last frame's interface, veil and scene picture
        PresentScene();
        DrawUi(frame);
        SwapLateFrame();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        BuildUi(frame);
    } else {
        // The first frame shown late is shown at once too, and again next frame.
        BuildUi(frame);
        PresentScene();
        DrawUi(frame);
    }
    // This frame's scene and interface wait for the next; its target is drawn into then.
    std::swap(sceneFbo, lateFbo);
    std::swap(sceneColorTex, lateColorTex);
    std::swap(uiVerts, lateUiVerts);
    std::swap(uiBatches, lateUiBatches);
    std::swap(veil, lateVeil);
    std::swap(stats.uiQuads, lateUiQuads);
    lateViewport = v;
    latePending = true;
    return true;
}

void Renderer::Impl::SwapLateFrame() {
    std::swap(sceneFbo, lateFbo);
    std::swap(sceneColorTex, lateColorTex);
    std::swap(uiVerts, lateUiVerts);
    std::swap(uiBatches, lateUiBatches);
    std::swap(veil, lateVeil);
    std::swap(stats.uiQuads, lateUiQuads);
}

// ---------------------------------------------------------------- screenshots

void Renderer::Finish() const { glFinish(); }

ImageRGBA Renderer::ReadPixels() const {
    const Viewport& v = impl_->viewport;
    ImageRGBA img(v.width, v.height);
    // An empty picture is returned as it is, and SaveScreenshot takes that to mean there is
    // nothing to write.
    if (img.empty()) return img;
    std::vector<uint8_t> raw(img.pixels.size());
    // Reads the window's back buffer, so it has to run after Render and before the buffers are
    // swapped, when the contents become undefined.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, v.width, v.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows start at the bottom; pictures start at the top.
    size_t rowBytes = static_cast<size_t>(v.width) * 4;
    // Copies the rows in reverse: in a picture 3 high, row 0 takes GL's row 2 and row 2 takes GL's
    // row 0.
    for (int y = 0; y < v.height; ++y)
        std::copy(raw.begin() + (v.height - 1 - y) * rowBytes,
                  raw.begin() + (v.height - y) * rowBytes, img.pixels.begin() + y * rowBytes);
    // The window's alpha is whatever blending left there, and a viewer would show it as
    // see-through parts, so the picture is made opaque.
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    return img;
}

bool Renderer::SaveScreenshot(const std::string& path) const {
    ImageRGBA img = ReadPixels();
    if (img.empty()) {
        Debug::LogErrorf("Screenshot: nothing rendered yet, '{}' not written", path);
        return false;
    }
    // The last argument is the number of bytes from one row to the next; the rows are packed, so
    // it is four times the width.
    if (!stbi_write_png(path.c_str(), img.width, img.height, 4, img.pixels.data(), img.width * 4)) {
        Debug::LogErrorf("Screenshot: cannot write '{}'", path);
        return false;
    }
    Debug::Logf("Screenshot: wrote '{}' ({} x {})", path, img.width, img.height);
    return true;
}

}  // namespace wm
