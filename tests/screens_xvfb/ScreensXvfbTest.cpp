// Screenshot test of the real game's interface: boots the game, draws the home screen and
// the settings dialog through the renderer in a real window (xvfb-run in CI) and checks that
// what a player would see is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/graphics/SceneComponents.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/Window.h"
#include "game/screens/Theme.h"
#include "tests/support/Harness.h"

namespace wm {
namespace {

bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

float Distance(Color a, Color b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

// A screenshot with canvas-unit lookups (720 x 1280, top-left origin).
struct Shot {
    ImageRGBA img;
    Viewport vp;

    Color At(Vec2 p) const {
        float sx = vp.canvasW / kCanvasWidth, sy = vp.canvasH / kCanvasHeight;
        return img.GetPixel(int(vp.canvasX + p.x * sx), int(vp.canvasY + p.y * sy));
    }
    // Share of the pixels of a canvas rectangle within `tolerance` of `c`.
    float Share(Rect2D r, Color c, float tolerance = 0.12f) const {
        int hit = 0, all = 0;
        for (float y = r.y; y < r.yMax(); y += 2)
            for (float x = r.x; x < r.xMax(); x += 2, ++all)
                if (Distance(At({x, y}), c) < tolerance) ++hit;
        return all ? float(hit) / all : 0.f;
    }
    int Colours() const {
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < img.pixels.size(); i += 16)
            colours.insert(img.pixels[i] << 16 | img.pixels[i + 1] << 8 | img.pixels[i + 2]);
        return int(colours.size());
    }
};

class ScreensXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no display; run under xvfb-run";
        std::string error;
        window_ = Window::Create({.title = "wobblemoor screens test", .vsync = false}, &error);
        ASSERT_TRUE(window_) << error;
        renderer_ = Renderer::Create({}, &error);
        ASSERT_TRUE(renderer_) << error;
        game_ = std::make_unique<test::Game>(dir_.path());
    }

    // Runs `frames` frames, drawing each as the windowed game does; keeps the last one.
    Shot Run(int frames, const std::string& name) {
        Shot s;
        for (int i = 0; i < frames; ++i) {
            InputEvent e;
            while (window_->PollEvent(e)) {
            }
            s.vp = window_->GetViewport();
            for (Canvas* c : Canvas::ActiveRootCanvases())
                c->SetScaleFactor(static_cast<float>(s.vp.canvasW) / kCanvasWidth);
            game_->Frames(1);
            CollectRenderFrame(game_->engine(), frame_);
            frame_.ui.Clear();
            BuildUiDrawList(frame_.ui);
            frame_.time = game_->engine().unscaledTime();
            renderer_->Render(frame_, s.vp);
            if (i == frames - 1) {
                s.img = renderer_->ReadPixels();
                const char* keep = std::getenv("WM_SCREENSHOT_DIR");
                std::filesystem::path dir = keep && *keep ? keep : ::testing::TempDir();
                std::string path = (dir / ("wobblemoor_" + name + ".png")).string();
                EXPECT_TRUE(renderer_->SaveScreenshot(path));
                std::printf("screenshot: %s\n", path.c_str());
            }
            window_->SwapBuffers();
        }
        return s;
    }

    test::TempDir dir_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<test::Game> game_;
    RenderFrame frame_;
};

TEST_F(ScreensXvfb, HomeAndSettingsAreDrawn) {
    // The fade is over after a second: the home screen as a player first sees it.
    Shot home = Run(75, "home");
    ASSERT_FALSE(home.img.empty());
    EXPECT_GT(home.Colours(), 300) << "not a blank picture";
    EXPECT_EQ(renderer_->stats().glErrors, 0);
    Color sky = home.At({360, 700});

    // START pill in the primary colour, its label white in the middle.
    EXPECT_GT(home.Share({200, 985, 60, 20}, theme::kPrimary, 0.15f), 0.8f);
    EXPECT_GT(home.Share({270, 995, 180, 50}, Color::white(), 0.1f), 0.1f);
    // Round shop and settings buttons in the lower corners, white icons on them.
    for (float x : {92.f, 628.f}) {
        EXPECT_GT(home.Share({x - 40, theme::kCornerButtonY - 50, 80, 12}, theme::kSecondary, 0.2f),
                  0.6f);
        EXPECT_GT(home.Share({x - 30, theme::kCornerButtonY - 30, 60, 60}, Color::white(), 0.1f),
                  0.15f);
    }
    // Title in orange with white rims, "LEVEL 1" in white with dark rims, over the sky.
    float titleY = theme::kHomeTitleY, levelY = theme::kHomeLevelY;
    EXPECT_GT(home.Share({60, titleY - 45, 600, 90}, theme::kPrimary, 0.15f), 0.1f);
    EXPECT_GT(home.Share({220, levelY - 35, 280, 70}, theme::kInk, 0.15f), 0.08f);
    EXPECT_GT(home.Share({220, levelY - 35, 280, 70}, Color::white(), 0.1f), 0.08f);
    EXPECT_GT(Distance(sky, theme::kInk), 0.3f) << "the middle shows the world, not the interface";

    // Settings: the dim layer over the home screen, the white panel with its orange header,
    // three switches (green while on) and the red close button.
    ASSERT_EQ(game_->Try("tap SettingButton"), "");
    Shot settings = Run(40, "settings");
    EXPECT_GT(Distance(settings.At({200, 1170}), home.At({200, 1170})), 0.1f) << "dimmed";
    EXPECT_TRUE(game_->ScreenShown("HomePanel"));
    float panelTop = theme::kDialogCentreY - theme::kSettingsPanel.y * 0.5f;
    EXPECT_GT(settings.Share({110, panelTop + 20, 60, 30}, Color::white(), 0.08f), 0.9f);
    EXPECT_GT(settings.Share({200, panelTop + 50, 320, 60}, theme::kPrimary, 0.15f), 0.1f);
    float firstRow = panelTop + 194, step = theme::kSwitchRow.y + 24;
    for (int i = 0; i < 3; ++i) {
        float y = firstRow + i * step;
        EXPECT_GT(settings.Share({520, y - 25, 40, 50}, theme::kSwitchOnLight, 0.2f), 0.3f)
            << "switch " << i;
        EXPECT_GT(settings.Share({100, y - 20, 40, 40}, theme::kSecondary, 0.2f), 0.3f)
            << "icon " << i;
    }
    EXPECT_GT(settings.Share({630, panelTop + 10, 20, 20}, theme::kDanger, 0.2f), 0.5f);
}

}  // namespace
}  // namespace wm
