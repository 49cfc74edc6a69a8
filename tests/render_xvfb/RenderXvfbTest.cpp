// Screenshot test: opens the real window under a display (xvfb-run in CI), renders a sample
// level with interface, reads the frame back and checks what a player would see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/graphics/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"
#include "tests/render_xvfb/SampleFrame.h"

namespace wm {
namespace {

bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

struct Stats {
    Color mean;
    int count = 0;
};

// Average colour of a canvas rectangle of a screenshot taken from a canvas-sized window.
Stats Mean(const ImageRGBA& img, const Viewport& v, Rect2D r) {
    Stats s;
    float sx = v.canvasW / kCanvasWidth, sy = v.canvasH / v.uiHeight;
    float R = 0, G = 0, B = 0;
    for (int y = int(v.canvasY + r.y * sy); y < int(v.canvasY + r.yMax() * sy); ++y)
        for (int x = int(v.canvasX + r.x * sx); x < int(v.canvasX + r.xMax() * sx); ++x) {
            Color c = img.GetPixel(x, y);
            R += c.r, G += c.g, B += c.b;
            ++s.count;
        }
    if (s.count) s.mean = {R / s.count, G / s.count, B / s.count, 1};
    return s;
}

float Distance(Color a, Color b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

class RenderXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no display; run under xvfb-run";
        std::string error;
        window_ = Window::Create({.title = "wobblemoor test", .vsync = false}, &error);
        ASSERT_TRUE(window_) << error;
        renderer_ = Renderer::Create({}, &error);
        ASSERT_TRUE(renderer_) << error;
    }

    // Renders a few frames (the clock moves water and sparkles), reads the last one back and
    // saves it as a PNG (before the swap, while the back buffer still holds it).
    ImageRGBA RenderSample(Viewport& vp, const std::string& png) {
        ImageRGBA img;
        for (int i = 0; i < 3; ++i) {
            window_->PollEvents([](const InputEvent&) {});
            vp = window_->GetViewport();
            renderer_->Render(testing::MakeSampleFrame(1.f + i / 60.f), vp);
            if (i == 2) {
                img = renderer_->ReadPixels();
                EXPECT_TRUE(renderer_->SaveScreenshot(png));
            }
            window_->SwapBuffers();
        }
        return img;
    }

    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
};

TEST_F(RenderXvfb, SampleLevelLooksDrawn) {
    const char* keep = std::getenv("WM_SCREENSHOT");
    std::string path =
        keep && *keep
            ? std::string(keep)
            : (std::filesystem::path(::testing::TempDir()) / "wobblemoor_render_xvfb.png").string();
    Viewport vp;
    ImageRGBA img = RenderSample(vp, path);
    std::printf("screenshot: %s\n", path.c_str());

    // Portrait, the size of the window's drawable.
    ASSERT_EQ(img.width, vp.width);
    ASSERT_EQ(img.height, vp.height);
    EXPECT_GT(img.height, img.width);
    EXPECT_NEAR(vp.canvasW / double(vp.canvasH), 720.0 / 1280.0, 0.01);

    // Not blank: a lit, shaded scene has many distinct colours.
    std::set<uint32_t> colors;
    for (size_t i = 0; i + 3 < img.pixels.size(); i += 16)
        colors.insert(img.pixels[i] << 16 | img.pixels[i + 1] << 8 | img.pixels[i + 2]);
    EXPECT_GT(colors.size(), 2000u);

    // Rows the right way up: sky above, track and water below.
    Stats sky = Mean(img, vp, {0, 0, 720, 40});
    Stats ground = Mean(img, vp, {0, 1240, 720, 40});
    const Color skyTop = Color::Hex(0x6EC3F4);
    EXPECT_LT(Distance(sky.mean, skyTop), 0.2f) << "top rows should show the sky";
    EXPECT_GT(Distance(ground.mean, skyTop), 0.2f);

    // The interface sits where it was laid out: the white "LEVEL 1" pill with dark text,
    // and the orange START button, both clearly different from the sky around them.
    const Rect2D& l = testing::kLevelLabel;
    Rect2D labelCore{l.x + 40, l.y + 24, l.w - 80, l.h - 48};
    Stats label = Mean(img, vp, labelCore);
    Stats beside = Mean(img, vp, {40, testing::kLevelLabel.y + 20, 120, 56});
    EXPECT_GT(Distance(label.mean, beside.mean), 0.12f);
    int dark = 0, white = 0;
    float sx = vp.canvasW / kCanvasWidth, sy = vp.canvasH / vp.uiHeight;
    for (int y = int(vp.canvasY + labelCore.y * sy); y < int(vp.canvasY + labelCore.yMax() * sy);
         ++y)
        for (int x = int(vp.canvasX + labelCore.x * sx);
             x < int(vp.canvasX + labelCore.xMax() * sx); ++x) {
            Color c = img.GetPixel(x, y);
            if (Distance(c, Color::Hex(0x2B2D42)) < 0.15f) ++dark;
            if (Distance(c, Color::white()) < 0.1f) ++white;
        }
    EXPECT_EQ(renderer_->stats().glErrors, 0);
    EXPECT_GT(dark, 500) << "text pixels in the label";
    EXPECT_GT(white, 2000) << "panel pixels around the text";

    Rect2D buttonEdge{testing::kStartButton.x + 50, testing::kStartButton.y + 8, 30, 20};
    Stats button = Mean(img, vp, buttonEdge);
    EXPECT_LT(Distance(button.mean, Color::Hex(0xFF9A52)), 0.12f) << "START button colour";
}

// Broken data from the scene is skipped with one clear log line; the rest of the frame draws.
TEST_F(RenderXvfb, BrokenFrameDataIsSkippedAndLogged) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Debug::Clear();
    RenderFrame f = testing::MakeSampleFrame(0);
    f.ui.Clear();
    f.camera.rotation = {nan, 0, 0, 1};
    MeshData bad = Primitives::Box({1, 1, 1});
    bad.name = "broken crate";
    bad.indices.push_back(999);
    f.meshes.push_back({std::make_shared<const MeshData>(bad), Mat4::Identity(), {}});
    f.meshes.push_back({nullptr, Mat4::Identity(), {}});
    f.meshes.push_back({std::make_shared<const MeshData>(), Mat4::Identity(), {}});
    Mat4 nanMatrix;
    nanMatrix.m[0] = nan;
    f.meshes.push_back({f.meshes[0].mesh, nanMatrix, {}});
    f.particles.push_back({{nan, 0, 0}, {}, 0.2f, Color::white(), false});
    f.ui.Add(UiText{.text = "\xFF\xFE broken", .box = {0, 0, nan, 50}});
    f.ui.Add(UiRect{.rect = {0, 0, 1e30f, 1e30f}, .radius = nan});
    f.ui.PopClip();
    f.ui.PopClip();
    f.ui.PushClip({nan, 0, 10, 10});
    f.ui.AddView({0, 0, 100, 100}, 7);

    Viewport vp = window_->GetViewport();
    for (int i = 0; i < 2; ++i) {
        renderer_->Render(f, vp);
        if (i == 1) {
            ImageRGBA img = renderer_->ReadPixels();
            // The default view still shows the level under the sky.
            EXPECT_LT(Distance(Mean(img, vp, {0, 0, 720, 40}).mean, Color::Hex(0x6EC3F4)), 0.25f);
        }
        EXPECT_EQ(renderer_->stats().glErrors, 0);
        window_->SwapBuffers();
    }
    EXPECT_TRUE(Debug::Contains("broken crate"));
    EXPECT_TRUE(Debug::Contains("camera"));
    int lines = 0;
    for (const auto& l : Debug::PeekLines()) lines += l.level == LogLevel::Error;
    EXPECT_EQ(lines, 2) << "each problem is reported once, not every frame";
}

// Casters that stand still are drawn into the shadow map once; a moving one (here the ball,
// stalling every fifth frame the way a skipped physics step does) is redrawn over a restored
// patch. Whatever that saves, the picture must be the one a fresh renderer draws: no stale
// shadow left where the ball was.
TEST_F(RenderXvfb, MovingCastersLeaveNoTrailInTheKeptShadows) {
    Viewport vp = window_->GetViewport();
    auto frameAt = [](int i) {
        RenderFrame f = testing::MakeSampleFrame(1.f);  // fixed time: the gems stand still
        f.ui.Clear();
        // A fast ball, a metre a frame (its patch is larger than itself), that stalls on
        // every fifth frame.
        int step = (i - i / 5) % 7;
        f.meshes[4].transform = Mat4::TRS({-0.5f, 0.5f, 1.f + 1.f * static_cast<float>(step)},
                                          Quat::Euler(20, 30, 0), Vec3::one());
        return f;
    };
    constexpr int kFrames = 24;
    int reused = 0;
    ImageRGBA kept;
    for (int i = 0; i < kFrames; ++i) {
        renderer_->Render(frameAt(i), vp);
        if (i >= kFrames / 2) reused += renderer_->stats().shadowMapReused;
        if (i == kFrames - 1) kept = renderer_->ReadPixels();
        window_->SwapBuffers();
    }
    EXPECT_EQ(reused, kFrames / 2) << "the still casters' map is kept while the ball rolls";

    std::string error;
    auto fresh = Renderer::Create({}, &error);
    ASSERT_TRUE(fresh) << error;
    fresh->Render(frameAt(kFrames - 1), vp);
    ImageRGBA once = fresh->ReadPixels();
    window_->SwapBuffers();
    ASSERT_EQ(once.pixels.size(), kept.pixels.size());
    int differ = 0;
    for (size_t i = 0; i < once.pixels.size(); ++i)
        differ += std::abs(once.pixels[i] - kept.pixels[i]) > 2;
    EXPECT_EQ(differ, 0) << "pixels that differ from a freshly drawn frame";
}

// A mesh that spreads over the whole level (the water) is drawn in pieces, and only those in
// view: fewer triangles reach the rasteriser, and none of those in view is missing.
TEST_F(RenderXvfb, ALevelWideMeshDrawsItsPiecesInViewWhole) {
    Viewport vp = window_->GetViewport();
    auto plane = std::make_shared<MeshData>(Primitives::Plane({120, 120}, 48, 48));
    const long long total = static_cast<long long>(plane->indices.size() / 3);
    const Color green = Color::Hex(0x336633);
    RenderFrame f;
    f.fog.enabled = false;
    f.light.castShadows = false;
    f.camera.position = {0, 4, -20};
    f.camera.rotation = Quat::Euler(15, 0, 0);
    MeshDraw d;
    d.mesh = plane;
    d.transform = Mat4::TRS({0, 0, 20}, Quat::identity(), Vec3::one());
    d.material.unlit = true;
    d.material.color = green;
    f.meshes.push_back(d);
    renderer_->Render(f, vp);
    ImageRGBA img = renderer_->ReadPixels();
    window_->SwapBuffers();
    EXPECT_GT(renderer_->stats().triangles, 0);
    EXPECT_LT(renderer_->stats().triangles, total * 3 / 4) << "triangles sent of " << total;
    // Below the horizon every pixel is the plane's: a piece dropped in error shows the sky.
    int holes = 0;
    const float sy = vp.canvasH / vp.uiHeight;
    for (int y = static_cast<int>(vp.canvasY + 900 * sy); y < vp.canvasY + vp.canvasH; ++y)
        for (int x = vp.canvasX; x < vp.canvasX + vp.canvasW; ++x)
            holes += Distance(img.GetPixel(x, y), green) > 0.05f;
    EXPECT_EQ(holes, 0) << "pixels below the horizon that are not the plane's";
}

// A camera that follows a rolling ball drifts a little every frame; the shadow map's box
// must not step (and redraw every still caster) each time the view crosses a grid line.
TEST_F(RenderXvfb, ADriftingCameraSeldomRedrawsTheStillShadows) {
    Viewport vp = window_->GetViewport();
    int redrawn = 0;
    constexpr int kFrames = 80;
    for (int i = 0; i < kFrames; ++i) {
        RenderFrame f = testing::MakeSampleFrame(1.f);
        f.ui.Clear();
        // Forward 5 cm a frame, shaking 15 cm either way as a follow camera does over bumps.
        float z = static_cast<float>(i) * 0.05f + (i % 2 ? 0.15f : -0.15f);
        f.camera.position.z += z;
        f.camera.position.x += z * 0.5f;
        renderer_->Render(f, vp);
        if (i >= 10) redrawn += !renderer_->stats().shadowMapReused;
        window_->SwapBuffers();
    }
    EXPECT_LE(redrawn, 4) << "frames that redrew the still casters' shadows";
}

// A translucent full-screen fade is folded into the scene's way to the window and the
// interface under it; the picture is the one the fade drawn as a quad of its own gives.
TEST_F(RenderXvfb, AFoldedFadeLooksLikeTheFadeDrawnOverEverything) {
    Viewport vp = window_->GetViewport();
    auto frameWith = [](float radius) {
        RenderFrame f = testing::MakeSampleFrame(1.f);
        UiRect fade;
        fade.rect = {-10, -10, kCanvasWidth + 20, kCanvasMinHeight + 20};
        fade.color = {0.1f, 0.3f, 0.9f, 0.55f};
        fade.radius = radius;  // rounded: drawn as a quad
        f.ui.Add(fade);
        UiRect above;  // drawn over the fade, untouched by it
        above.rect = {300, 600, 120, 80};
        above.color = {1.f, 0.5f, 0.f, 1.f};
        f.ui.Add(above);
        return f;
    };
    auto render = [&](const RenderFrame& f) {
        renderer_->Render(f, vp);
        ImageRGBA img = renderer_->ReadPixels();
        window_->SwapBuffers();
        return img;
    };
    RenderFrame plainFrame = testing::MakeSampleFrame(1.f);
    ImageRGBA plain = render(plainFrame);
    ImageRGBA drawn = render(frameWith(0.01f));
    int drawnQuads = renderer_->stats().uiQuads;
    ImageRGBA folded = render(frameWith(0.f));
    EXPECT_EQ(renderer_->stats().uiQuads, drawnQuads - 1) << "the fade is folded, not drawn";
    EXPECT_EQ(renderer_->stats().glErrors, 0);

    ASSERT_EQ(folded.pixels.size(), drawn.pixels.size());
    int differ = 0, faded = 0;
    for (size_t i = 0; i + 3 < folded.pixels.size(); i += 4) {
        int d = 0, f = 0;
        for (size_t k = i; k < i + 3; ++k) {
            d = std::max(d, std::abs(folded.pixels[k] - drawn.pixels[k]));
            f = std::max(f, std::abs(folded.pixels[k] - plain.pixels[k]));
        }
        differ += d > 3;
        faded += f > 20;
    }
    EXPECT_EQ(differ, 0) << "pixels that differ from the fade drawn as a quad";
    EXPECT_GT(faded, static_cast<int>(folded.pixels.size() / 4 * 9 / 10)) << "the fade shows";
    Stats above = Mean(folded, vp, {310, 610, 100, 60});
    EXPECT_LT(Distance(above.mean, {1.f, 0.5f, 0.f, 1.f}), 0.02f) << "drawn over the fade";
}

// Shown a frame late (the window's way under a software rasteriser): each picture is the
// frame before, drawn exactly as at once, its interface and fade with it; a frame whose
// interface holds a 3D view is shown at once.
TEST_F(RenderXvfb, AFrameShownLateIsTheFrameBeforeAsDrawnAtOnce) {
    Viewport vp = window_->GetViewport();
    auto frameAt = [](int i, bool view) {
        RenderFrame f = testing::MakeSampleFrame(1.f);
        f.camera.position.x += 0.4f * static_cast<float>(i);
        UiRect mark;  // moves with the frame
        mark.rect = {40.f + 60.f * static_cast<float>(i), 900, 50, 50};
        mark.color = {1.f, 0.2f, 0.6f, 1.f};
        f.ui.Add(mark);
        if (i == 2) {  // a fade on one frame only
            UiRect fade;
            fade.rect = {0, 0, kCanvasWidth, kCanvasMinHeight};
            fade.color = {0.f, 0.f, 0.f, 0.4f};
            f.ui.Add(fade);
        }
        if (view) {
            SceneView sv;
            sv.camera = f.camera;
            sv.meshes = f.meshes;
            f.views.push_back(sv);
            f.ui.AddView({100, 200, 200, 200}, 0);
        }
        return f;
    };
    auto render = [&](Renderer& r, const RenderFrame& f) {
        r.Render(f, vp);
        ImageRGBA img = r.ReadPixels();
        window_->SwapBuffers();
        return img;
    };
    auto same = [](const ImageRGBA& a, const ImageRGBA& b) {
        if (a.pixels.size() != b.pixels.size()) return -1;
        int differ = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            differ += std::abs(a.pixels[i] - b.pixels[i]) > 3;
        return differ;
    };
    std::vector<ImageRGBA> atOnce;
    atOnce.reserve(6);
    for (int i = 0; i < 6; ++i) atOnce.push_back(render(*renderer_, frameAt(i, i == 4)));

    std::string error;
    RendererSettings s;
    s.presentLate = true;
    auto late = Renderer::Create(s, &error);
    ASSERT_TRUE(late) << error;
    if (!late->softwareRasterizer()) GTEST_SKIP() << "frames are shown late only in software";
    // Frame by frame: what the window shows after each Render (the first shown late, and
    // the first after one shown at once, show at once and again next time).
    const int shows[6] = {0, 0, 1, 2, 4, 5};
    for (int i = 0; i < 6; ++i) {
        ImageRGBA img = render(*late, frameAt(i, i == 4));

        EXPECT_EQ(same(img, atOnce[static_cast<size_t>(shows[i])]), 0)
            << "after frame " << i << ", pixels that differ from frame " << shows[i];
    }
    EXPECT_EQ(late->stats().glErrors, 0);
}

}  // namespace
}  // namespace wm
