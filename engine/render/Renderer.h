// The renderer: draws a RenderFrame (sky, shadowed low-poly meshes, water, particles, then the
// interface) with OpenGL 3.3 core through libepoxy. This folder is the only code that
// includes GL; this header does not. Main thread only, with the window's GL context current.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/RenderTypes.h"

namespace wm {

struct RendererSettings {
    int shadowMapSize = 1024;                // texels per side (clamped to 256..4096)
    float shadowDistance = 48.f;             // metres of the view that receive shadows
    Color letterbox = Color::Hex(0x24324A);  // bars around the canvas on odd window shapes
    std::shared_ptr<FontAtlas> fonts{};      // shared with the interface; null: the renderer's own
    // Resolution of the 3D scene against the canvas (0.25..1; the interface is always drawn at
    // full resolution). 0: automatic, full on a GPU, a pixel budget on a software rasteriser.
    float renderScale = 0.f;
    // Multisampling of the 3D scene; -1: automatic, 4 on a GPU and none on a software
    // rasteriser (its upscaled scene has soft edges; see edgeFilter).
    int msaaSamples = -1;
    // A post-process edge filter (FXAA) on the scene when it is not multisampled.
    bool edgeFilter = false;
    // The scaled scene of a software rasteriser has its stair-steps smoothed on the CPU.
    bool smoothEdges = true;
    // Under a software rasteriser, each frame is shown one frame late: its scene is drawn
    // while the CPU shows the previous one, instead of the CPU waiting to read it back (a
    // GPU driver queues frames the same way). Off for screenshots and tests, which read
    // back the frame just rendered.
    bool presentLate = false;
};

// Counters of the last Render call.
struct RenderStats {
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int shadowCasters = 0;
    int particles = 0;
    int uiQuads = 0;
    int uiBatches = 0;
    int drawCalls = 0;
    long long triangles = 0;
    int glErrors = 0;  // GL errors raised during the frame (the first kind is logged once)
    bool shadowMapReused = false;  // casters and light box as last frame: the map was kept
    float renderScale = 1.f;       // the 3D scene's resolution against the canvas
    int msaaSamples = 0;           // of the 3D scene
};

class Renderer {
  public:
    // Needs a current GL 3.3 context. On failure returns null and sets `error` to one line.
    static std::unique_ptr<Renderer> Create(const RendererSettings& settings = {},
                                            std::string* error = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame into the default framebuffer (with settings.presentLate, the frame
    // before it and this one's scene drawn meanwhile). The frame is only read; meshes and
    // textures it names are uploaded on first use and kept while their owners live.
    void Render(const RenderFrame& frame, const Viewport& viewport);

    // Waits until the GPU (or software rasteriser) has finished every command so far; for
    // timing, not needed in the game loop.
    void Finish() const;

    // Reads back the frame just drawn (call after Render, before the window swaps) as a
    // picture with row 0 at the top.
    ImageRGBA ReadPixels() const;
    // Writes that picture as a PNG; false (and a logged error) when it cannot.
    bool SaveScreenshot(const std::string& path) const;

    const RenderStats& stats() const;
    // Changes the 3D scene's resolution against the canvas from the next frame on (0.125..1;
    // 0: automatic, as RendererSettings::renderScale). For a frame budget kept by the caller.
    void SetRenderScale(float scale);
    // True on a software rasteriser (llvmpipe, softpipe, SwiftShader).
    bool softwareRasterizer() const;
    // The font atlas used for UiText; share it with the interface for measuring.
    FontAtlas& fonts();
    std::shared_ptr<FontAtlas> sharedFonts() const;

    struct Impl;

  private:
    Renderer() = default;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wm
