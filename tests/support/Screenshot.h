// Screenshot tests of the real game: a window (xvfb-run in CI), the renderer, and the game
// stepped headless, with the frames a test looks at drawn as the windowed program draws them;
// canvas-unit pixel lookups.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/SceneComponents.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/Window.h"
#include "game/shop/SkinPreview.h"
#include "tests/support/Harness.h"

namespace wm::test {

inline bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

inline float ColourDistance(Color a, Color b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

// A screenshot with canvas-unit lookups (720 x the canvas height, top-left origin).
struct Shot {
    ImageRGBA img;
    Viewport vp;

    Color At(Vec2 p) const {
        float sx = vp.canvasW / kCanvasWidth, sy = vp.canvasH / vp.uiHeight;
        return img.GetPixel(int(vp.canvasX + p.x * sx), int(vp.canvasY + p.y * sy));
    }
    // Share of the pixels of a canvas rectangle within `tolerance` of `c`.
    float Share(Rect2D r, Color c, float tolerance = 0.12f) const {
        int hit = 0, all = 0;
        for (float y = r.y; y < r.yMax(); y += 2)
            for (float x = r.x; x < r.xMax(); x += 2, ++all)
                if (ColourDistance(At({x, y}), c) < tolerance) ++hit;
        return all ? float(hit) / all : 0.f;
    }
    // Distinct colours in a canvas rectangle (a 3D picture has many, a flat card few).
    int Colours(Rect2D r = {0, 0, kCanvasWidth, kCanvasMinHeight}) const {
        std::set<uint32_t> colours;
        for (float y = r.y; y < r.yMax(); y += 2)
            for (float x = r.x; x < r.xMax(); x += 2) {
                Color c = At({x, y});
                colours.insert(uint32_t(c.r * 255) << 16 | uint32_t(c.g * 255) << 8 |
                               uint32_t(c.b * 255));
            }
        return int(colours.size());
    }
};

// Boots the game in a fresh data directory and draws it in a window.
class WindowedGameTest : public ::testing::Test {
  protected:
    void SetUp() override { Open({.title = "wobblemoor test", .vsync = false}); }

    // The window (its size in `desc`, else 9:16) and the game with `settings` (--set).
    void Open(const WindowDesc& desc, std::vector<std::string> settings = {}) {
        if (!HasDisplay()) GTEST_SKIP() << "no display; run under xvfb-run";
        std::string error;
        window_ = Window::Create(desc, &error);
        ASSERT_TRUE(window_) << error;
        renderer_ = Renderer::Create({}, &error);
        ASSERT_TRUE(renderer_) << error;
        game_ = std::make_unique<Game>(dir_.path(), 1, nullptr, std::move(settings));
        // Laid out for the window from the first frame, as the program does.
        Canvas::FitToViewport(window_->GetViewport());
    }

    // Runs `frames` frames headless and draws only the last one, as the windowed program
    // would draw it then; keeps it as a PNG named after `name` (in $WM_SCREENSHOT_DIR when
    // set). llvmpipe is the cost of these tests: a frame nobody looks at is never drawn.
    Shot Run(int frames, const std::string& name) {
        Shot s;
        window_->PollEvents([](const InputEvent&) {});
        s.vp = window_->GetViewport();
        for (int i = 0; i < frames; ++i) {
            // Canvases made during the run get the window's shape before the frame they show.
            Canvas::FitToViewport(s.vp);
            game_->Frames(1);
        }
        CollectRenderFrame(game_->engine(), frame_);
        CollectSkinPreviews(frame_);
        frame_.ui.Clear();
        BuildUiDrawList(frame_.ui);
        frame_.time = game_->engine().clock().unscaledTime();
        renderer_->Render(frame_, s.vp);
        s.img = renderer_->ReadPixels();
        const char* keep = std::getenv("WM_SCREENSHOT_DIR");
        std::filesystem::path dir = keep && *keep ? keep : ::testing::TempDir();
        std::string path = (dir / ("wobblemoor_" + name + ".png")).string();
        EXPECT_TRUE(renderer_->SaveScreenshot(path));
        std::printf("screenshot: %s\n", path.c_str());
        window_->SwapBuffers();
        return s;
    }

    TempDir dir_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Game> game_;
    RenderFrame frame_;
};

}  // namespace wm::test
