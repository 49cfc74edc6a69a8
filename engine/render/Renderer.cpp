#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/RowWorkers.h"
#include "engine/graphics/ImageScale.h"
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

#ifdef __EMSCRIPTEN__
constexpr GLenum kBgra = GL_RGBA;  // WebGL has no BGRA; the CPU present is off there
#else
constexpr GLenum kBgra = GL_BGRA;
#endif

// ---------------------------------------------------------------- camera

bool CameraMatrices::SphereVisible(Vec3 c, float r) const {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(r))
        return false;
    for (const Vec4& p : planes)
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
    return true;
}

CameraMatrices MakeCamera(const RenderCamera& cam, float aspect) {
    CameraMatrices m;
    Quat q = cam.rotation.normalized();
    m.position = cam.position;
    m.forward = q * Vec3::forward();
    m.right = q * Vec3::right();
    m.up = q * Vec3::up();
    m.aspect = aspect > 0 && std::isfinite(aspect) ? aspect : 9.f / 16.f;
    float fov = std::clamp(std::isfinite(cam.fieldOfView) ? cam.fieldOfView : 55.f, 1.f, 170.f);
    m.nearClip = std::isfinite(cam.nearClip) ? std::max(cam.nearClip, 0.01f) : 0.3f;
    m.farClip = std::isfinite(cam.farClip) ? std::max(cam.farClip, m.nearClip + 0.1f) : 250.f;
    m.tanHalfFov = std::tan(fov * 0.5f * kDeg2Rad);

    // World (left-handed, +z forward) to GL eye space (right-handed, looking down -z):
    // the basis rows, with the forward row negated. This is the one z flip.
    Vec3 p = cam.position, r = m.right, u = m.up, f = m.forward;
    Mat4& v = m.view;
    v.at(0, 0) = r.x, v.at(0, 1) = r.y, v.at(0, 2) = r.z, v.at(0, 3) = -Dot(r, p);
    v.at(1, 0) = u.x, v.at(1, 1) = u.y, v.at(1, 2) = u.z, v.at(1, 3) = -Dot(u, p);
    v.at(2, 0) = -f.x, v.at(2, 1) = -f.y, v.at(2, 2) = -f.z, v.at(2, 3) = Dot(f, p);
    v.at(3, 0) = 0, v.at(3, 1) = 0, v.at(3, 2) = 0, v.at(3, 3) = 1;

    float n = m.nearClip, fa = m.farClip, t = 1.f / m.tanHalfFov;
    Mat4& pr = m.proj;
    pr = Mat4{};
    pr.at(0, 0) = t / m.aspect;
    pr.at(1, 1) = t;
    pr.at(2, 2) = (fa + n) / (n - fa);
    pr.at(2, 3) = 2.f * fa * n / (n - fa);
    pr.at(3, 2) = -1.f;
    pr.at(3, 3) = 0.f;
    m.viewProj = pr * v;

    // Frustum planes from the combined matrix (rows 3 +- 0, 1, 2).
    const Mat4& vp = m.viewProj;
    auto row = [&](int i) { return Vec4{vp.at(i, 0), vp.at(i, 1), vp.at(i, 2), vp.at(i, 3)}; };
    Vec4 r3 = row(3);
    for (int i = 0; i < 3; ++i) {
        Vec4 ri = row(i);
        m.planes[i * 2] = {r3.x + ri.x, r3.y + ri.y, r3.z + ri.z, r3.w + ri.w};
        m.planes[i * 2 + 1] = {r3.x - ri.x, r3.y - ri.y, r3.z - ri.z, r3.w - ri.w};
    }
    for (Vec4& pl : m.planes) {
        float len = std::sqrt(pl.x * pl.x + pl.y * pl.y + pl.z * pl.z);
        if (len > 1e-8f) pl = {pl.x / len, pl.y / len, pl.z / len, pl.w / len};
    }
    return m;
}

// ---------------------------------------------------------------- set-up

void MeshLocations::Resolve(gl::Program& p) {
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

    GLenum err = glGetError();
    if (err != GL_NO_ERROR) Debug::LogWarningf("Renderer: GL error {:#x} during set-up", err);
    return true;
}

Renderer::Impl::~Impl() {
    ReleaseSceneTarget();
    for (auto& [k, m] : meshes) Release(m);
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.tex);
    GLuint texs[] = {shadowTex, whiteTex, fontTex, staticShadowTex};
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
        std::string fs =
            "#define UI_MODE " + std::to_string(mode) + "\n" + std::string(shaders::kUiFS);
        if (!uiPrograms[mode].Build("ui#" + std::to_string(mode), shaders::kUiVS, fs)) return false;
    }
    return true;
}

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

// ---------------------------------------------------------------- caches

GpuMesh* Renderer::Impl::MeshFor(const MeshPtr& mesh) {
    if (!mesh || mesh->vertices.empty() || mesh->indices.empty()) return nullptr;
    auto it = meshes.find(mesh.get());
    if (it != meshes.end()) {
        if (!it->second.owner.expired()) {
            it->second.lastUsed = frameNo;
            return it->second.vao ? &it->second : nullptr;  // no VAO: refused at upload
        }
        // Same address, new mesh: the old one died.
        Release(it->second);
        meshes.erase(it);
    }
    // Indices past the vertex list would read outside the buffer on the GPU: refuse the mesh.
    const uint32_t n = static_cast<uint32_t>(mesh->vertices.size());
    for (uint32_t i : mesh->indices) {
        if (i >= n) {
            Debug::LogErrorf("Renderer: mesh '{}' has index {} past its {} vertices; not drawn",
                             mesh->name, i, n);
            GpuMesh& bad = meshes[mesh.get()];
            bad.owner = mesh;
            bad.lastUsed = frameNo;
            return nullptr;
        }
    }
    GpuMesh g;
    g.owner = mesh;
    g.lastUsed = frameNo;
    g.boundsMin = g.boundsMax = mesh->vertices[0].position;
    for (const Vertex& v : mesh->vertices) {
        g.boundsMin = {std::min(g.boundsMin.x, v.position.x), std::min(g.boundsMin.y, v.position.y),
                       std::min(g.boundsMin.z, v.position.z)};
        g.boundsMax = {std::max(g.boundsMax.x, v.position.x), std::max(g.boundsMax.y, v.position.y),
                       std::max(g.boundsMax.z, v.position.z)};
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, mesh->vertices.size() * sizeof(Vertex), mesh->vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.size() * sizeof(uint32_t),
                 mesh->indices.data(), GL_STATIC_DRAW);
    const struct {
        GLuint loc;
        GLint n;
        size_t off;
    } attrs[] = {{0, 3, offsetof(Vertex, position)},
                 {1, 3, offsetof(Vertex, normal)},
                 {2, 4, offsetof(Vertex, color)},
                 {3, 2, offsetof(Vertex, uv)}};
    for (auto& a : attrs) {
        glEnableVertexAttribArray(a.loc);
        glVertexAttribPointer(a.loc, a.n, GL_FLOAT, GL_FALSE, sizeof(Vertex), GlOffset(a.off));
    }
    g.indexCount = static_cast<GLsizei>(mesh->indices.size());

    // Shadow copy: unique positions (bit-exact matches) and remapped indices.
    struct PosHash {
        size_t operator()(const Vec3& p) const {
            uint32_t b[3];
            std::memcpy(b, &p, sizeof b);
            return (size_t(b[0]) * 73856093u) ^ (size_t(b[1]) * 19349663u) ^
                   (size_t(b[2]) * 83492791u);
        }
    };
    struct PosEq {
        bool operator()(const Vec3& a, const Vec3& b) const {
            // Bit-exact on purpose: it pairs with a hash of the same bytes.
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
            return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
        }
    };
    std::unordered_map<Vec3, uint32_t, PosHash, PosEq> unique;
    std::vector<Vec3> positions;
    std::vector<uint32_t> remap(mesh->vertices.size());
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        auto [it2, fresh] =
            unique.try_emplace(mesh->vertices[i].position, static_cast<uint32_t>(positions.size()));
        if (fresh) positions.push_back(mesh->vertices[i].position);
        remap[i] = it2->second;
    }
    std::vector<uint32_t> shadowIdx(mesh->indices.size());
    for (size_t i = 0; i < shadowIdx.size(); ++i) shadowIdx[i] = remap[mesh->indices[i]];
    glGenVertexArrays(1, &g.shadowVao);
    glBindVertexArray(g.shadowVao);
    glGenBuffers(1, &g.shadowVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.shadowVbo);
    glBufferData(GL_ARRAY_BUFFER, positions.size() * sizeof(Vec3), positions.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.shadowIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.shadowIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, shadowIdx.size() * sizeof(uint32_t), shadowIdx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    glBindVertexArray(0);
    return &(meshes[mesh.get()] = g);
}

void Renderer::Impl::Release(GpuMesh& m) {
    GLuint vaos[2] = {m.vao, m.shadowVao};
    GLuint bufs[4] = {m.vbo, m.ibo, m.shadowVbo, m.shadowIbo};
    glDeleteVertexArrays(2, vaos);
    glDeleteBuffers(4, bufs);
    m = GpuMesh{};
}

GLuint Renderer::Impl::TextureFor(const TexturePtr& tex) {
    if (!tex) return whiteTex;
    GpuTexture* g = nullptr;
    auto it = textures.find(tex.get());
    if (it != textures.end()) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.tex);
            textures.erase(it);
        } else {
            g = &it->second;
        }
    }
    if (g && g->version == tex->version()) {
        g->lastUsed = frameNo;
        return g->tex;
    }
    if (!g) {
        g = &textures[tex.get()];
        g->owner = tex;
        glGenTextures(1, &g->tex);
    }
    g->version = tex->version();
    g->lastUsed = frameNo;
    const ImageRGBA& img = tex->image();
    // Premultiply so filtering never bleeds dark fringes from transparent pixels.
    std::vector<uint8_t> px(img.pixels.size());
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        unsigned a = img.pixels[i + 3];
        px[i] = static_cast<uint8_t>((img.pixels[i] * a + 127) / 255);
        px[i + 1] = static_cast<uint8_t>((img.pixels[i + 1] * a + 127) / 255);
        px[i + 2] = static_cast<uint8_t>((img.pixels[i + 2] * a + 127) / 255);
        px[i + 3] = static_cast<uint8_t>(a);
    }
    const TextureSettings& s = tex->settings();
    glBindTexture(GL_TEXTURE_2D, g->tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 px.data());
    if (s.mipmaps) {
        if (software) {
            // A software rasteriser makes mipmaps with a blit whose shader it compiles first
            // (about 50 ms for the first image of each shape); a box filter here is instant.
            UploadMipChain(px, img.width, img.height);
        } else {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    }
    GLint mag = s.linear ? GL_LINEAR : GL_NEAREST;
    GLint min = s.mipmaps ? (s.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = s.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g->tex;
}

void Renderer::Impl::UploadMipChain(std::vector<uint8_t>& px, int w, int h) {
    std::vector<uint8_t> next;
    for (int level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        next.assign(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4, 0);
        for (int y = 0; y < nh; ++y) {
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const auto at = [&](int xx, int yy) {
                    return (static_cast<size_t>(yy) * static_cast<size_t>(w) +
                            static_cast<size_t>(xx)) *
                           4;
                };
                const size_t a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
                const size_t o =
                    (static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4;
                for (size_t k = 0; k < 4; ++k)
                    next[o + k] = static_cast<uint8_t>(
                        (unsigned{px[a + k]} + px[b + k] + px[c + k] + px[d + k] + 2) / 4);
            }
        }
        px.swap(next);
        w = nw, h = nh;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
}

void Renderer::Impl::UpdateFontTexture() {
    const AlphaImage& a = fonts->atlas();
    if (a.width <= 0 || a.height <= 0 || fontVersion == fonts->version()) return;
    fontVersion = fonts->version();
    glBindTexture(GL_TEXTURE_2D, fontTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (a.width != fontW || a.height != fontH) {
        // Blank below the rows in use: a software rasteriser then never touches that memory.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width, a.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     nullptr);
        fontW = a.width, fontH = a.height;
    }
    const int rows = std::min(a.height, static_cast<int>(a.pixels.size() / size_t(a.width)));
    if (rows > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, a.width, rows, GL_RED, GL_UNSIGNED_BYTE,
                        a.pixels.data());
}

void Renderer::Impl::SweepCaches() {
    // Drop GPU copies whose owners are gone (checked every couple of seconds).
    if (frameNo % 120 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            Release(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.tex);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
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
    im.RenderScene(frame);
    im.veilAllowed = offscreen && !im.edgeFilter;
    im.BuildUi(frame);
    if (offscreen) im.PresentScene();
    im.DrawUi(frame);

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

void Renderer::Impl::CollectDraws(const std::vector<MeshDraw>& draws, const CameraMatrices& cam,
                                  bool withCasters) {
    opaque.clear();
    transparent.clear();
    casters.clear();
    for (const MeshDraw& d : draws) {
        GpuMesh* g = MeshFor(d.mesh);
        if (!g) continue;
        DrawItem it;
        it.draw = &d;
        it.gpu = g;
        const Mat4& m = d.transform;
        Vec3 mid = (g->boundsMin + g->boundsMax) * 0.5f;
        Vec3 half = (g->boundsMax - g->boundsMin) * 0.5f;
        it.center = m.MultiplyPoint(mid);
        float sx = Vec3{m.m[0], m.m[1], m.m[2]}.magnitude();
        float sy = Vec3{m.m[4], m.m[5], m.m[6]}.magnitude();
        float sz = Vec3{m.m[8], m.m[9], m.m[10]}.magnitude();
        it.radius = half.magnitude() * std::max({sx, sy, sz});
        float det = m.m[0] * (m.m[5] * m.m[10] - m.m[9] * m.m[6]) -
                    m.m[4] * (m.m[1] * m.m[10] - m.m[9] * m.m[2]) +
                    m.m[8] * (m.m[1] * m.m[6] - m.m[5] * m.m[2]);
        it.mirrored = det < 0;
        it.depth = Dot(it.center - cam.position, cam.forward);
        if (withCasters && d.material.castsShadow && std::isfinite(it.radius) &&
            std::isfinite(it.center.x) && std::isfinite(it.center.y) && std::isfinite(it.center.z))
            casters.push_back(it);
        if (!cam.SphereVisible(it.center, it.radius)) {
            ++stats.meshesCulled;
            continue;
        }
        (d.material.color.a < 0.999f ? transparent : opaque).push_back(it);
    }
    // Front to back saves fill on software rasterisers; blended ones go back to front.
    std::sort(opaque.begin(), opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

bool Renderer::Impl::FitShadow(const RenderFrame& frame, const CameraMatrices& cam,
                               LightingState& ls) {
    if (!shadowFbo || !frame.light.castShadows || casters.empty()) return false;
    Vec3 f = frame.light.direction.normalized();
    if (f.sqrMagnitude() < 0.5f) return false;
    Vec3 upRef = std::fabs(f.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    Vec3 r = Cross(upRef, f).normalized();
    Vec3 u = Cross(f, r);
    auto toLight = [&](Vec3 p) { return Vec3{Dot(r, p), Dot(u, p), Dot(f, p)}; };

    // Light-space box around the part of the view that gets shadows...
    float farD = std::min(cam.farClip, std::max(settings.shadowDistance, 5.f));
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (float d : {cam.nearClip, farD}) {
        float hy = d * cam.tanHalfFov, hx = hy * cam.aspect;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                Vec3 w =
                    cam.position + cam.forward * d + cam.right * (hx * sx) + cam.up * (hy * sy);
                Vec3 l = toLight(w);
                lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
                hi = {std::max(hi.x, l.x), std::max(hi.y, l.y), std::max(hi.z, l.z)};
            }
    }
    // ...cut down to where shadow casters and visible receivers actually are.
    Vec3 slo{1e30f, 1e30f, 1e30f}, shi{-1e30f, -1e30f, -1e30f};
    auto grow = [&](const DrawItem& it) {
        Vec3 l = toLight(it.center);
        float rr = it.radius;
        slo = {std::min(slo.x, l.x - rr), std::min(slo.y, l.y - rr), std::min(slo.z, l.z - rr)};
        shi = {std::max(shi.x, l.x + rr), std::max(shi.y, l.y + rr), std::max(shi.z, l.z + rr)};
    };
    for (auto& it : casters) grow(it);
    for (auto& it : opaque)
        if (it.draw->material.receivesShadow) grow(it);
    float x0 = std::max(lo.x, slo.x), x1 = std::min(hi.x, shi.x);
    float y0 = std::max(lo.y, slo.y), y1 = std::min(hi.y, shi.y);
    if (!(x1 > x0 && y1 > y0)) return false;
    // A box on a coarse grid (origins on 2 m, extents in 4 m steps) stays the same while the
    // camera drifts: the shadow edges cannot crawl, and the static casters' map stays valid
    // until the box steps.
    constexpr float kGrid = 2.f, kStep = 4.f;
    float z0 = std::floor((slo.z - 1.f) / kGrid) * kGrid;
    float z1 = std::ceil((shi.z + 1.f) / kGrid) * kGrid;
    float size = static_cast<float>(shadowSize);
    float fx0 = std::floor(x0 / kGrid) * kGrid, fy0 = std::floor(y0 / kGrid) * kGrid;
    float w = std::ceil((x1 - fx0 + 0.5f) / kStep) * kStep;
    float h = std::ceil((y1 - fy0 + 0.5f) / kStep) * kStep;
    // The last box is kept while it still holds what is needed and is at most a step larger
    // than a fresh fit: a rolling camera would otherwise step it (and redraw the still
    // casters) back and forth at every grid line it crosses.
    ShadowBox& b = shadowBox;
    bool keep = b.valid && b.light == f && x0 >= b.x0 && x1 <= b.x0 + b.w && y0 >= b.y0 &&
                y1 <= b.y0 + b.h && z0 >= b.z0 && z1 <= b.z1 && b.w <= w + kStep &&
                b.h <= h + kStep && b.z1 - b.z0 <= z1 - z0 + 2.f * kGrid;
    if (!keep) b = {true, f, fx0, fy0, w, h, z0, z1};
    x0 = b.x0, y0 = b.y0, w = b.w, h = b.h, z0 = b.z0, z1 = b.z1;
    float tx = w / size, ty = h / size;
    Mat4 m;
    m.at(0, 0) = r.x * 2.f / w, m.at(0, 1) = r.y * 2.f / w, m.at(0, 2) = r.z * 2.f / w;
    m.at(0, 3) = -x0 * 2.f / w - 1.f;
    m.at(1, 0) = u.x * 2.f / h, m.at(1, 1) = u.y * 2.f / h, m.at(1, 2) = u.z * 2.f / h;
    m.at(1, 3) = -y0 * 2.f / h - 1.f;
    float dz = std::max(z1 - z0, 0.1f);
    m.at(2, 0) = f.x * 2.f / dz, m.at(2, 1) = f.y * 2.f / dz, m.at(2, 2) = f.z * 2.f / dz;
    m.at(2, 3) = -z0 * 2.f / dz - 1.f;
    m.at(3, 0) = 0, m.at(3, 1) = 0, m.at(3, 2) = 0, m.at(3, 3) = 1;

    ls.shadows = true;
    ls.shadowMatrix = m;
    ls.shadowTexel = 1.f / size;
    ls.shadowClipScale = 2.f / std::min(w, h);  // the rows for r and u are unit vectors over w, h
    ls.shadowNormalOffset = std::max(tx, ty) * 1.2f;
    ls.shadowBias = 0.004f / dz + 0.25f / size;
    ls.shadowStrength = std::clamp(frame.light.shadowStrength, 0.f, 1.f);
    return true;
}

Renderer::Impl::TexelRect Renderer::Impl::CasterRect(const LightingState& ls,
                                                     const DrawItem& it) const {
    Vec3 c = ls.shadowMatrix.MultiplyPoint(it.center);
    float rr = it.radius * ls.shadowClipScale;
    auto size = static_cast<float>(shadowSize);
    // Clip units to texels, two texels of margin for the slope bias and filtering.
    auto lo = [&](float v) {
        return static_cast<int>(std::clamp(std::floor((v + 1.f) * 0.5f * size) - 2.f, 0.f, size));
    };
    auto hi = [&](float v) {
        return static_cast<int>(std::clamp(std::ceil((v + 1.f) * 0.5f * size) + 2.f, 0.f, size));
    };
    TexelRect r;
    r.x = lo(c.x - rr), r.y = lo(c.y - rr);
    r.w = std::max(0, hi(c.x + rr) - r.x), r.h = std::max(0, hi(c.y + rr) - r.y);
    return r;
}

void Renderer::Impl::UpdateShadowMap(const LightingState& ls) {
    constexpr uint32_t kStillFrames = 8;
    uint64_t key = HashBytes(kHashSeed, ls.shadowMatrix.m, sizeof ls.shadowMatrix.m);
    staticCasters.clear();
    movingCasters.clear();
    std::swap(casterStreaks, lastCasterStreaks);
    casterStreaks.clear();
    // Order-free sums: the same casters give the same key whatever order they come in.
    uint64_t staticSum = 0, movingSum = 0;
    for (const DrawItem& it : casters) {
        const GpuMesh* g = it.gpu;
        const auto addr = reinterpret_cast<uintptr_t>(g);
        uint64_t h = HashBytes(kHashSeed, &addr, sizeof addr);
        h = HashBytes(h, &g->shadowVao, sizeof g->shadowVao);
        h = HashBytes(h, it.draw->transform.m, sizeof it.draw->transform.m);
        auto last = lastCasterStreaks.find(h);
        uint32_t streak = last == lastCasterStreaks.end() ? 1 : last->second + 1;
        uint32_t& slot = casterStreaks[h];
        slot = std::max(slot, streak);
        if (slot >= kStillFrames) {
            staticCasters.push_back(it);
            staticSum += h * 0x9E3779B97F4A7C15ull + 1;
        } else {
            movingCasters.push_back(it);
            movingSum += h * 0x9E3779B97F4A7C15ull + 1;
        }
    }
    uint64_t staticKey = HashBytes(key, &staticSum, sizeof staticSum);
    uint64_t fullKey = HashBytes(staticKey, &movingSum, sizeof movingSum);
    if (shadowValid && fullKey == shadowKey) {
        stats.shadowMapReused = true;
        return;
    }
    shadowKey = fullKey;
    shadowValid = true;
    if (!copyImage) {
        RenderCasters(ls, casters, shadowFbo);
        return;
    }
    bool staticRedrawn = !staticShadowValid || staticKey != staticShadowKey;
    if (staticRedrawn) {
        RenderCasters(ls, staticCasters, staticShadowFbo);
        staticShadowKey = staticKey;
        staticShadowValid = true;
    } else {
        stats.shadowMapReused = true;  // the static part
    }
    moverRects.clear();
    for (const DrawItem& it : movingCasters) {
        TexelRect r = CasterRect(ls, it);
        if (r.w > 0 && r.h > 0) moverRects.push_back(r);
    }
#ifndef __EMSCRIPTEN__
    auto copy = [&](const TexelRect& r) {
        glCopyImageSubData(staticShadowTex, GL_TEXTURE_2D, 0, r.x, r.y, 0, shadowTex, GL_TEXTURE_2D,
                           0, r.x, r.y, 0, r.w, r.h, 1);
    };
    // A redrawn static map replaces the whole map; otherwise only where movers were drawn last
    // frame and are drawn now.
    if (staticRedrawn) {
        copy({0, 0, shadowSize, shadowSize});
    } else {
        for (const TexelRect& r : lastMoverRects) copy(r);
        for (const TexelRect& r : moverRects) copy(r);
    }
#endif
    std::swap(moverRects, lastMoverRects);
    if (!movingCasters.empty()) RenderCasters(ls, movingCasters, shadowFbo, false);
}

void Renderer::Impl::RenderCasters(const LightingState& ls, const std::vector<DrawItem>& list,
                                   GLuint fbo, bool clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces: thin low-poly pieces need their back faces to cast; the slope bias and the
    // receivers' normal offset keep acne away.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.6f, 2.f);
    shadowProgram.Use();
    for (const DrawItem& it : list) {
        Vec3 c = ls.shadowMatrix.MultiplyPoint(it.center);
        // Loose test in clip units: the sphere's radius scaled by the larger axis factor.
        float rr = it.radius * ls.shadowClipScale;
        if (c.x + rr < -1.f || c.x - rr > 1.f || c.y + rr < -1.f || c.y - rr > 1.f) continue;
        Mat4 sm = ls.shadowMatrix * it.draw->transform;
        glUniformMatrix4fv(shadowModelLoc, 1, GL_FALSE, sm.m);
        glBindVertexArray(it.gpu->shadowVao);
        glDrawElements(GL_TRIANGLES, it.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowCasters;
        ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::DrawSky(const RenderFrame& frame, const CameraMatrices& cam) {
    Mat4 rot = cam.view;
    rot.at(0, 3) = rot.at(1, 3) = rot.at(2, 3) = 0;
    Mat4 inv = (cam.proj * rot).inverse();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    skyProgram.Use();
    skyProgram.Set("uInvViewProj", inv);
    skyProgram.SetRgb("uSkyTop", frame.sky.top);
    skyProgram.SetRgb("uSkyHorizon", frame.sky.horizon);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

uint64_t Renderer::Impl::HashBytes(uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;  // FNV-1a
    return h;
}

bool Renderer::Impl::PrepareSceneTarget() {
    const Viewport& v = viewport;
    int samples = settings.msaaSamples >= 0 ? settings.msaaSamples : (software ? 0 : 4);
    // A software rasteriser shades every pixel on the CPU: keep the 3D scene near a budget
    // of pixels and let the interface stay sharp at full resolution.
    constexpr float kSoftwarePixels = 230400.f;  // exactly half the 720 x 1280 canvas each way
    float area =
        static_cast<float>(std::max(v.canvasW, 1)) * static_cast<float>(std::max(v.canvasH, 1));
    float scale = settings.renderScale > 0.f ? settings.renderScale
                                             : (software ? std::sqrt(kSoftwarePixels / area) : 1.f);
    scale = std::clamp(std::isfinite(scale) ? scale : 1.f, 0.125f, 1.f);
    if (samples > 0) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = std::min(samples, static_cast<int>(maxSamples));
        if (samples <= 1) samples = 0;
    }
    // Without multisampling the scene goes through a picture of its own when it is scaled or
    // filtered; the edge filter is a choice (it costs a software rasteriser more than the
    // scaled-down scene saves), and a bilinear upscale already softens the facet edges.
    edgeFilter = samples == 0 && settings.edgeFilter && fxaaProgram.id() != 0;
    bool own = samples == 0 && (edgeFilter || scale < 1.f);
    stats.msaaSamples = samples;
    stats.renderScale = 1.f;
    // A multisampled window smooths the scene already (and cannot take a 1:1 resolve blit).
    if ((samples == 0 && !own) || windowMultisampled) return false;
    int w = std::max(1, static_cast<int>(std::lround(v.canvasW * scale)));
    int h = std::max(1, static_cast<int>(std::lround(v.canvasH * scale)));
#ifdef __EMSCRIPTEN__
    bool cpu = false;  // WebGL reads back slowly and has no BGRA
#else
    bool cpu = software && samples == 0 && !edgeFilter && (w != v.canvasW || h != v.canvasH);
#endif
    if (sceneFbo && w == sceneW && h == sceneH && samples == sceneSamples && cpu == cpuPresent &&
        (!cpu || (presentW == v.canvasW && presentH == v.canvasH))) {
        stats.renderScale = scale;
        return true;
    }
    if (sceneTargetFailed) return false;
    ReleaseSceneTarget();
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glGenRenderbuffers(1, &sceneDepthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepthRb);
    if (samples > 0) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        glGenRenderbuffers(1, &sceneColorRb);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  sceneColorRb);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    }
    // The picture that is scaled to the window: the colour buffer itself, or (multisampled
    // and scaled) the picture it is resolved into.
    bool scaled = w != v.canvasW || h != v.canvasH;
    if (samples == 0 || scaled) {
        if (samples > 0) {
            glGenFramebuffers(1, &resolveFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        }
        glGenTextures(1, &sceneColorTex);
        glBindTexture(GL_TEXTURE_2D, sceneColorTex);
        // Read back by the CPU present: stored as BGRA (an unsized format lets the driver
        // match the data) so the read is a copy.
        if (cpu)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColorTex,
                               0);
    }
    bool ok = !resolveFbo || glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              sceneDepthRb);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && cpu) {
        glGenTextures(1, &presentTex);
        glBindTexture(GL_TEXTURE_2D, presentTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, v.canvasW, v.canvasH, 0, kBgra, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &presentFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, presentFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, presentTex, 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        presentW = v.canvasW, presentH = v.canvasH;
        cpuPresent = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        Debug::LogError(
            "Renderer: the scene framebuffer is incomplete; drawing straight to the window");
        ReleaseSceneTarget();
        sceneTargetFailed = true;
        return false;
    }
    sceneW = w, sceneH = h, sceneSamples = samples;
    stats.renderScale = scale;
    return true;
}

void Renderer::Impl::ReleaseSceneTarget() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    resolveFbo = 0;
    if (sceneColorTex) glDeleteTextures(1, &sceneColorTex);
    GLuint rbs[2] = {sceneColorRb, sceneDepthRb};
    glDeleteRenderbuffers(2, rbs);
    sceneFbo = sceneColorTex = sceneColorRb = sceneDepthRb = 0;
    sceneW = sceneH = sceneSamples = 0;
    if (presentFbo) glDeleteFramebuffers(1, &presentFbo);
    if (presentTex) glDeleteTextures(1, &presentTex);
    presentFbo = presentTex = 0;
    presentW = presentH = 0;
    cpuPresent = false;
    sceneCpu = {};
    bandCpu = {};
}

void Renderer::Impl::PresentOnCpu() {
    const Viewport& v = viewport;
    sceneCpu.resize(static_cast<size_t>(sceneW) * static_cast<size_t>(sceneH) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, sceneW, sceneH, kBgra, GL_UNSIGNED_BYTE, sceneCpu.data());
    const ScaleSource src{sceneCpu.data(), sceneW, sceneH, sceneW * 4, true};
    // In two halves (the scaled picture never sits in memory whole), each split between a
    // few threads: the rasteriser's threads are idle meanwhile.
    if (!rowWorkers)
        rowWorkers = std::make_unique<RowWorkers>(
            static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) - 1);
    const int band = (presentH + 1) / 2;
    const size_t rowBytes = static_cast<size_t>(presentW) * 4;
    bandCpu.resize(rowBytes * static_cast<size_t>(band));
    glBindTexture(GL_TEXTURE_2D, presentTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int row = 0; row < presentH; row += band) {
        int rows = std::min(band, presentH - row);
        rowWorkers->Run(rows, [&](int begin, int end) {
            ScaleBilinearRows(src, presentW, presentH, row + begin, end - begin,
                              bandCpu.data() + rowBytes * static_cast<size_t>(begin), presentW * 4,
                              veil);
        });
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, presentW, rows, kBgra, GL_UNSIGNED_BYTE,
                        bandCpu.data());
    }
    // Top row first in the texture: flipped into the window.
    int glY = v.height - (v.canvasY + v.canvasH);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, presentH, presentW, 0, v.canvasX, glY, v.canvasX + v.canvasW,
                      glY + v.canvasH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++stats.drawCalls;
}

void Renderer::Impl::PresentScene() {
    const Viewport& v = viewport;
    int glY = v.height - (v.canvasY + v.canvasH);
    glDisable(GL_SCISSOR_TEST);
    bool scaled = sceneW != v.canvasW || sceneH != v.canvasH;
    if (cpuPresent) {
        PresentOnCpu();
        return;
    }
    if (sceneSamples > 0 && resolveFbo) {
        // Multisampled and scaled: resolved into the picture that is scaled below.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, sceneW, sceneH, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    GLuint source = resolveFbo ? resolveFbo : sceneFbo;
    if (blit == Blit::Warming && scaled && !edgeFilter) {
        // A scaled blit of two pixels builds the driver's blit; the pass below covers them.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, 1, 1, v.canvasX, glY, v.canvasX + 2, glY + 2, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        blit = Blit::Ready;
    } else if (!edgeFilter && veil.a <= 0.f && (blit == Blit::Ready || !scaled)) {
        // A blit: a software rasteriser scales with its own copy loop, far cheaper than a
        // textured pass over every window pixel (and 1:1 it is a plain copy). Under a veil
        // the textured pass below tints the picture on the way instead.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, sceneW, sceneH, v.canvasX, glY, v.canvasX + v.canvasW,
                          glY + v.canvasH, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ++stats.drawCalls;
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(v.canvasX, glY, v.canvasW, v.canvasH);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    gl::Program& program = edgeFilter ? fxaaProgram : copyProgram;
    program.Use();
    if (edgeFilter)
        glUniform2f(fxaaProgram.Loc("uTexel"), 1.f / static_cast<float>(sceneW),
                    1.f / static_cast<float>(sceneH));
    else
        glUniform4f(copyProgram.Loc("uVeil"), veil.r, veil.g, veil.b, veil.a);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColorTex);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

void Renderer::Impl::UseVariant(MeshVariant& v, const CameraMatrices& cam, const LightingState& ls,
                                const RenderFrame& frame) {
    v.program.Use();
    if (v.pass == passCounter) return;
    v.pass = passCounter;
    const MeshLocations& l = v.locs;
    glUniformMatrix4fv(l.viewProj, 1, GL_FALSE, cam.viewProj.m);
    glUniformMatrix4fv(l.shadowMatrix, 1, GL_FALSE, ls.shadowMatrix.m);
    glUniform1f(l.shadowNormalOffset, ls.shadows ? ls.shadowNormalOffset : 0.f);
    glUniform3f(l.lightDir, ls.toLight.x, ls.toLight.y, ls.toLight.z);
    glUniform3f(l.lightColor, ls.lightColor.r, ls.lightColor.g, ls.lightColor.b);
    glUniform3f(l.ambientSky, ls.ambientSky.r, ls.ambientSky.g, ls.ambientSky.b);
    glUniform3f(l.ambientGround, ls.ambientGround.r, ls.ambientGround.g, ls.ambientGround.b);
    glUniform3f(l.skyTop, frame.sky.top.r, frame.sky.top.g, frame.sky.top.b);
    glUniform3f(l.skyHorizon, frame.sky.horizon.r, frame.sky.horizon.g, frame.sky.horizon.b);
    glUniform3f(l.cameraPos, cam.position.x, cam.position.y, cam.position.z);
    float fogEnd = std::max(frame.fog.end, frame.fog.start + 0.01f);
    glUniform4f(l.fog, frame.fog.start, fogEnd, Clamp01(frame.fog.maxAmount), 0.f);
    glUniform3f(l.fogColor, frame.fog.color.r, frame.fog.color.g, frame.fog.color.b);
    glUniform1f(l.time, std::isfinite(frame.time) ? std::fmod(frame.time, 3600.f) : 0.f);
    glUniform4f(l.shadowParams, ls.shadowTexel, ls.shadowTexel,
                ls.shadows ? ls.shadowStrength : 0.f, ls.shadowBias);
    glUniform1i(l.texture, 0);
    glUniform1i(l.shadowMap, 1);
}

void Renderer::Impl::DrawMeshes(std::vector<DrawItem>& items, const CameraMatrices& cam,
                                const LightingState& ls, const RenderFrame& frame, bool blend) {
    if (items.empty()) return;
    ++passCounter;
    for (DrawItem& it : items) it.key = VariantKey(it.draw->material, ls, frame);
    // Opaque: one program at a time, front to back within it. Blended: strictly back to front.
    if (!blend)
        std::stable_sort(items.begin(), items.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(blend ? GL_FALSE : GL_TRUE);
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    MeshVariant* current = nullptr;
    int currentKey = -1;
    for (const DrawItem& it : items) {
        if (it.key != currentKey) {
            currentKey = it.key;
            current = Variant(it.key, false);
            if (current) UseVariant(*current, cam, ls, frame);
        }
        if (!current) continue;
        const MeshLocations& l = current->locs;
        const Material& mat = it.draw->material;
        const Mat4& m = it.draw->transform;
        Mat4 inv = m.inverse();
        // Inverse transpose of the upper 3 x 3, column-major.
        float nm[9] = {inv.at(0, 0), inv.at(0, 1), inv.at(0, 2), inv.at(1, 0), inv.at(1, 1),
                       inv.at(1, 2), inv.at(2, 0), inv.at(2, 1), inv.at(2, 2)};
        glUniformMatrix4fv(l.model, 1, GL_FALSE, m.m);
        glUniformMatrix3fv(l.normalMatrix, 1, GL_FALSE, nm);
        glUniform4f(l.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
        glUniform3f(l.emission, mat.emission.r, mat.emission.g, mat.emission.b);
        glUniform1i(l.pattern, static_cast<int>(mat.pattern));
        glUniform4f(l.patternColor, mat.patternColor.r, mat.patternColor.g, mat.patternColor.b,
                    mat.patternColor.a);
        glUniform4f(l.uvTransform, mat.uvScale.x, mat.uvScale.y, mat.uvOffset.x, mat.uvOffset.y);
        if (mat.texture) glBindTexture(GL_TEXTURE_2D, TextureFor(mat.texture));
        if (mat.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // Meshes wind clockwise seen from the front; a mirroring transform flips that.
        glFrontFace(it.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(it.gpu->vao);
        glDrawElements(GL_TRIANGLES, it.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.meshesDrawn;
        ++stats.drawCalls;
        stats.triangles += it.gpu->indexCount / 3;
    }
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::DrawParticles(const RenderFrame& frame, const CameraMatrices& cam,
                                   const LightingState& ls) {
    if (frame.particles.empty()) return;
    instanceData.clear();
    for (const Particle& p : frame.particles) {
        if (!(p.size > 0) || !std::isfinite(p.position.x) || !std::isfinite(p.position.y) ||
            !std::isfinite(p.position.z))
            continue;
        if (!cam.SphereVisible(p.position, p.size)) continue;
        Quat q = p.rotation.normalized();
        instanceData.insert(instanceData.end(),
                            {p.position.x, p.position.y, p.position.z, p.size, q.x, q.y, q.z, q.w,
                             p.color.r, p.color.g, p.color.b, p.color.a, p.flat ? 1.f : 0.f});
    }
    size_t count = instanceData.size() / 13;
    if (count == 0) return;
    stats.particles = static_cast<int>(count);
    LightingState pl = ls;
    pl.shadows = false;
    MeshVariant* v = Variant(ls.fog && frame.fog.enabled ? shaders::kFog : 0, true);
    if (!v) return;
    ++passCounter;
    UseVariant(*v, cam, pl, frame);
    const MeshLocations& l = v->locs;
    glUniform4f(l.color, 1, 1, 1, 1);
    glUniform3f(l.emission, 0.08f, 0.08f, 0.08f);
    glUniform1i(l.pattern, 0);
    glUniform4f(l.uvTransform, 1, 1, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glBindVertexArray(cubeVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    size_t bytes = instanceData.size() * sizeof(float);
    if (bytes > instanceCapacity) {
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
    glDrawElementsInstanced(GL_TRIANGLES, cubeIndexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.triangles += static_cast<long long>(cubeIndexCount / 3) * static_cast<long long>(count);
}

void Renderer::Impl::RenderScene(const RenderFrame& frame) {
    const Viewport& v = viewport;
    auto bindTarget = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
        glViewport(targetX, targetY, targetW, targetH);
        glEnable(GL_SCISSOR_TEST);
        glScissor(targetX, targetY, targetW, targetH);
    };
    bindTarget();

    RenderCamera camera = frame.camera;
    const Vec3& p = camera.position;
    const Quat& q = camera.rotation;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(q.x) ||
        !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        if (!badCameraLogged)
            Debug::LogError(
                "Renderer: camera position or rotation is not a number; using the default view");
        badCameraLogged = true;
        camera = RenderCamera{};
    }
    CameraMatrices cam = MakeCamera(camera, v.canvasW / static_cast<float>(v.canvasH));
    CollectDraws(frame.meshes, cam, true);

    LightingState ls;
    Vec3 dir = frame.light.direction.normalized();
    if (dir.sqrMagnitude() < 0.5f) dir = DirectionalLight{}.direction;
    ls.toLight = -dir;
    float li = std::max(frame.light.intensity, 0.f);
    ls.lightColor = {frame.light.color.r * li, frame.light.color.g * li, frame.light.color.b * li};
    float ai = std::max(frame.ambient.intensity, 0.f);
    ls.ambientSky = {frame.ambient.sky.r * ai, frame.ambient.sky.g * ai, frame.ambient.sky.b * ai};
    ls.ambientGround = {frame.ambient.ground.r * ai, frame.ambient.ground.g * ai,
                        frame.ambient.ground.b * ai};
    ls.fog = frame.fog.enabled;
    if (FitShadow(frame, cam, ls)) {
        UpdateShadowMap(ls);
        bindTarget();
    }

    // Sky after the opaque meshes, on the far plane: shaded only where no mesh is.
    DrawMeshes(opaque, cam, ls, frame, false);
    DrawSky(frame, cam);
    DrawParticles(frame, cam, ls);
    DrawMeshes(transparent, cam, ls, frame, true);
}

// ---------------------------------------------------------------- screenshots

void Renderer::Finish() const { glFinish(); }

ImageRGBA Renderer::ReadPixels() const {
    const Viewport& v = impl_->viewport;
    ImageRGBA img(v.width, v.height);
    if (img.empty()) return img;
    std::vector<uint8_t> raw(img.pixels.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, v.width, v.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows start at the bottom; pictures start at the top.
    size_t rowBytes = static_cast<size_t>(v.width) * 4;
    for (int y = 0; y < v.height; ++y)
        std::copy(raw.begin() + (v.height - 1 - y) * rowBytes,
                  raw.begin() + (v.height - y) * rowBytes, img.pixels.begin() + y * rowBytes);
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    return img;
}

bool Renderer::SaveScreenshot(const std::string& path) const {
    ImageRGBA img = ReadPixels();
    if (img.empty()) {
        Debug::LogErrorf("Screenshot: nothing rendered yet, '{}' not written", path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), img.width, img.height, 4, img.pixels.data(), img.width * 4)) {
        Debug::LogErrorf("Screenshot: cannot write '{}'", path);
        return false;
    }
    Debug::Logf("Screenshot: wrote '{}' ({} x {})", path, img.width, img.height);
    return true;
}

}  // namespace wm
