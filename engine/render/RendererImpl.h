// Private state of the renderer, shared by its scene and interface passes.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2
#else
#include <epoxy/gl.h>
#endif

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/GlUtil.h"
#include "engine/render/PresentJob.h"
#include "engine/render/Renderer.h"

namespace wm {

// GL takes byte offsets into the bound buffer as pointers.
inline const void* GlOffset(uintptr_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr)
}

// A run of a large mesh's triangles that lie close together, culled on its own: most of a
// level-wide mesh (the water) is outside the view at any time.
struct MeshCluster {
    GLsizei first = 0, count = 0;  // indices
    Vec3 center;                   // model space
    float radius = 0;
};

// GPU copy of one MeshData, alive while the MeshData is.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    std::vector<MeshCluster> clusters;  // empty: drawn whole
    // Positions only, shared corners merged: the depth-only shadow pass needs nothing else,
    // and a vertex shared by six facets is then transformed once instead of six times.
    GLuint shadowVao = 0, shadowVbo = 0, shadowIbo = 0;
    std::weak_ptr<const MeshData> owner;
    Vec3 boundsMin, boundsMax;  // model space, computed at upload
    uint64_t lastUsed = 0;
};

struct GpuTexture {
    GLuint tex = 0;
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
};

// Camera matrices in GL's right-handed clip space (the z flip happens here, once).
struct CameraMatrices {
    Mat4 view, proj, viewProj;
    Vec3 position, forward, right, up;
    float tanHalfFov = 0.5f, aspect = 1.f, nearClip = 0.3f, farClip = 100.f;
    Vec4 planes[6];  // frustum planes, normalised, pointing inwards
    bool SphereVisible(Vec3 c, float r) const;
};
CameraMatrices MakeCamera(const RenderCamera& cam, float aspect);

// A mesh draw after culling, ready to submit.
struct DrawItem {
    const MeshDraw* draw = nullptr;
    GpuMesh* gpu = nullptr;
    Vec3 center;
    float radius = 0;
    float depth = 0;  // distance along the view direction
    bool mirrored = false;
    int key = 0;  // shader variant
};

// Light and shadow values shared by every mesh of one pass.
struct LightingState {
    Vec3 toLight;
    Color lightColor;
    Color ambientSky, ambientGround;
    bool shadows = false;
    Mat4 shadowMatrix;
    float shadowTexel = 1.f / 2048.f;
    float shadowNormalOffset = 0;
    float shadowBias = 0;
    float shadowStrength = 0;
    float shadowClipScale = 1.f;  // clip units per metre across the shadow map (the larger axis)
    bool fog = false;
};

struct MeshLocations {
    GLint model, normalMatrix, viewProj, shadowMatrix, shadowNormalOffset, lightDir, time;
    GLint color, emission, pattern, patternColor, uvTransform, texture, shadowMap, shadowParams;
    GLint lightColor, ambientSky, ambientGround, skyTop, skyHorizon, cameraPos, fog, fogColor;
    void Resolve(gl::Program& p);
};

// One compiled feature set of the mesh (or particle) shader.
struct MeshVariant {
    gl::Program program;
    MeshLocations locs{};
    uint64_t pass = 0;  // pass whose frame uniforms it holds
};

struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
    float p0[4];
    float p1[4];
    float c2[4];
};

// A run of interface quads with one image texture and one clip, or one 3D view.
struct UiBatch {
    GLuint texture = 0;
    int firstQuad = 0, quadCount = 0;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // GL scissor, framebuffer pixels
    int view = -1;                                   // >= 0: draw RenderFrame::views[view]
    int mode = 0;                                    // shaders::kUi* of every quad in it
    bool veiled = false;                             // drawn under the frame's veil
    Rect2D viewRect;
};

// The light-space box the shadow map covers (metres along the light's right, up, forward).
struct ShadowBox {
    bool valid = false;
    Vec3 light;
    float x0 = 0, y0 = 0, w = 0, h = 0, z0 = 0, z1 = 0;
};

struct Renderer::Impl {
    RendererSettings settings;
    std::shared_ptr<FontAtlas> fonts;
    gl::Program shadowProgram, skyProgram, fxaaProgram, copyProgram;
    // The interface shader, one program per vertex mode (shaders::kUi*).
    static constexpr int kUiModes = 4;
    gl::Program uiPrograms[kUiModes];
    bool BuildUiPrograms();
    std::vector<std::pair<int, bool>> warmUpVariants;  // mesh variants still to compile
    // The scaled scene reaches the window by a blit once the driver has built its blit
    // (compiled in a warm-up frame, not the first); by a textured pass until then.
    enum class Blit { Cold, Warming, Ready } blit = Blit::Cold;
    bool software = false;
    bool windowMultisampled = false;
    // The 3D scene's own target (colour + depth), scaled or multisampled; 0 when the scene
    // goes straight to the window.
    GLuint sceneFbo = 0, sceneColorTex = 0, sceneColorRb = 0, sceneDepthRb = 0, resolveFbo = 0;
    int sceneW = 0, sceneH = 0, sceneSamples = 0;
    // Under a software rasteriser the scaled scene is read back, scaled on the CPU into
    // `presentTex` (top row first) and copied to the window by a flipped 1:1 blit, which such
    // a driver does as a plain copy: its own scaled blit shades every window pixel.
    bool cpuPresent = false;
    GLuint presentTex = 0, presentFbo = 0;
    int presentW = 0, presentH = 0;
    std::vector<uint8_t> sceneCpu, smoothCpu, scaledCpu;
    // Presenting a frame late (settings.presentLate): the scene is drawn into one of two
    // pictures and, while the rasteriser draws it, the previous frame's scene and interface
    // are shown. `lateFbo` holds that previous scene while `latePending`.
    GLuint lateFbo = 0, lateColorTex = 0;
    bool latePending = false;
    std::vector<UiVertex> lateUiVerts;
    std::vector<UiBatch> lateUiBatches;
    Color lateVeil = Color::clear();
    int lateUiQuads = 0;
    Viewport lateViewport;
    // Smooths and scales the read-back scene on helper threads while this thread goes on.
    std::unique_ptr<CpuPresentJob> presentJob;
    bool presentStarted = false;  // the job holds a picture that PresentScene shows
    bool sceneTargetFailed = false;
    bool edgeFilter = false;  // this frame's picture goes through the edge filter
    // Where RenderScene draws in the bound framebuffer (GL pixels, bottom-left origin).
    GLuint targetFbo = 0;
    int targetX = 0, targetY = 0, targetW = 1, targetH = 1;
    // What the shadow map holds now; a frame with the same casters and light box keeps it.
    uint64_t shadowKey = 0;
    bool shadowValid = false;
    // Casters that did not move since last frame are drawn into their own map once, which
    // is copied under the moving ones (needs GL_ARB_copy_image).
    bool copyImage = false;
    GLuint staticShadowFbo = 0, staticShadowTex = 0;
    uint64_t staticShadowKey = 0;
    bool staticShadowValid = false;
    // Frames each caster (mesh and transform) has stood still; a caster counts as static
    // after a few, so one that stalls for a frame (a physics step skipped) does not force
    // the static map to be redrawn twice.
    std::unordered_map<uint64_t, uint32_t> casterStreaks, lastCasterStreaks;
    // Shadow-map texels the moving casters covered last frame: only these are restored from
    // the static map (a whole-map copy costs a software rasteriser a pass of its own).
    struct TexelRect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    std::vector<TexelRect> moverRects, lastMoverRects;
    TexelRect CasterRect(const LightingState& ls, const DrawItem& it) const;
    std::vector<DrawItem> staticCasters, movingCasters;
    std::unordered_map<int, std::unique_ptr<MeshVariant>> meshVariants, particleVariants;
    uint64_t passCounter = 0;
    GLint shadowModelLoc = -1;

    GLuint emptyVao = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 2048;
    GLuint whiteTex = 0;
    GLuint fontTex = 0;
    uint64_t fontVersion = 0;
    int fontW = 0, fontH = 0;
    GLuint cubeVao = 0, cubeVbo = 0, cubeIbo = 0, instanceVbo = 0;
    GLsizei cubeIndexCount = 0;
    size_t instanceCapacity = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiVboBytes = 0, uiIboQuads = 0;

    std::unordered_map<const MeshData*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    uint64_t frameNo = 0;
    bool badCameraLogged = false;
    bool glErrorLogged = false;
    RenderStats stats;
    Viewport viewport;

    std::vector<DrawItem> opaque, transparent, casters;
    std::vector<GLsizei> clusterCounts;
    std::vector<const void*> clusterOffsets;
    // Draws a mesh's triangles that can be in view (all of them for a mesh without clusters).
    void DrawVisible(const DrawItem& it, const CameraMatrices& cam);
    std::vector<float> instanceData;
    std::vector<UiVertex> uiVerts;
    std::vector<UiBatch> uiBatches;
    ShadowBox shadowBox;
    // A plain translucent rectangle over the whole canvas (a screen fade) is not drawn as a
    // full-screen pass of its own: it is folded into the scene's way to the window and into
    // the interface drawn under it. Alpha 0: none this frame.
    Color veil = Color::clear();
    bool veilAllowed = false;  // the scene reaches the window through a pass that can fold it
    TextLayoutResult layout;

    ~Impl();
    bool Init(std::string* error);
    void InitShadowMaps();
    void InitTextures();
    void InitParticles();
    void InitUiStream();
    GpuMesh* MeshFor(const MeshPtr& mesh);
    static void Release(GpuMesh& m);
    GLuint TextureFor(const TexturePtr& tex);
    // Levels 1.. of the bound texture from level 0's premultiplied pixels (consumed).
    static void UploadMipChain(std::vector<uint8_t>& px, int w, int h);
    void UpdateFontTexture();
    void SweepCaches();

    void RenderScene(const RenderFrame& frame);
    // Draws this frame's scene and shows the last one with its interface; false (nothing
    // drawn) when this frame has to be shown at once.
    bool RenderLate(const RenderFrame& frame);
    void SwapLateFrame();
    // Scene resolution and samples for this viewport; (re)creates the scene target. False
    // when the scene should go straight to the window.
    bool PrepareSceneTarget();
    // The scene's framebuffers and pictures for a w x h target (multisampled, read back by
    // the CPU present, or neither); false when one is incomplete.
    bool CreateSceneTarget(int w, int h, int samples, bool cpu);
    void ReleaseSceneTarget();
    // The scene target onto the window's canvas: a resolve blit, or the filter pass.
    void PresentScene();
    // The CPU present in two halves: the scene's picture read back and handed to the job,
    // then (after other work) the scaled picture uploaded and copied to the window.
    void StartCpuPresent();
    void FinishCpuPresent();
    static constexpr uint64_t kHashSeed = 1469598103934665603ull;
    static uint64_t HashBytes(uint64_t h, const void* p, size_t n);
    void CollectDraws(const std::vector<MeshDraw>& draws, const CameraMatrices& cam,
                      bool withCasters);
    bool FitShadow(const RenderFrame& frame, const CameraMatrices& cam, LightingState& ls);
    // Brings the shadow map up to date with this frame's casters (redrawing only what moved).
    void UpdateShadowMap(const LightingState& ls);
    void RenderCasters(const LightingState& ls, const std::vector<DrawItem>& list, GLuint fbo,
                       bool clear = true);
    void DrawSky(const RenderFrame& frame, const CameraMatrices& cam);
    // Shader variant for a feature key (shaders::k* bits); built on first use, null if it
    // does not compile.
    MeshVariant* Variant(int key, bool particles);
    static int VariantKey(const Material& m, const LightingState& ls, const RenderFrame& frame);
    void DrawMeshes(std::vector<DrawItem>& items, const CameraMatrices& cam,
                    const LightingState& ls, const RenderFrame& frame, bool blend);
    void UseVariant(MeshVariant& v, const CameraMatrices& cam, const LightingState& ls,
                    const RenderFrame& frame);
    void DrawParticles(const RenderFrame& frame, const CameraMatrices& cam,
                       const LightingState& ls);

    void BuildUi(const RenderFrame& frame);  // interface quads and batches, the veil found
    void DrawUi(const RenderFrame& frame);
    void DrawView(const RenderFrame& frame, const UiBatch& b);
    // Canvas rectangle to a GL scissor box (bottom-left origin), clamped to the canvas.
    void CanvasToPixels(Rect2D r, int& x, int& y, int& w, int& h) const;
};

}  // namespace wm
