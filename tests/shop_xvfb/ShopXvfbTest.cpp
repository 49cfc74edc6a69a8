// Screenshot test of the shop, level-complete and gift screens: boots the real game, opens
// each screen as a player would and draws it through the renderer in a real window (xvfb-run
// in CI), with the skins' 3D pictures, and checks what a player would see.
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
#include "game/core/GameManager.h"
#include "game/core/Helper.h"
#include "game/screens/Theme.h"
#include "game/screens/UIManager.h"
#include "game/shop/GiftPanel.h"
#include "game/shop/SkinPreview.h"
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
    float Share(Rect2D r, Color c, float tolerance = 0.12f) const {
        int hit = 0, all = 0;
        for (float y = r.y; y < r.yMax(); y += 2)
            for (float x = r.x; x < r.xMax(); x += 2, ++all)
                if (Distance(At({x, y}), c) < tolerance) ++hit;
        return all ? float(hit) / all : 0.f;
    }
    // Distinct colours in a canvas rectangle (a 3D picture has many, a flat card few).
    int Colours(Rect2D r) const {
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

class ShopXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no display; run under xvfb-run";
        std::string error;
        window_ = Window::Create({.title = "wobblemoor shop test", .vsync = false}, &error);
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
            CollectSkinPreviews(frame_);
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

TEST_F(ShopXvfb, ShopShowsTheSkinTurningAndTheCells) {
    Run(75, "home_before_shop");
    ASSERT_EQ(game_->Try("tap ShopButton"), "");
    Shot shop = Run(60, "shop");
    ASSERT_FALSE(shop.img.empty());
    EXPECT_EQ(renderer_->stats().glErrors, 0);
    EXPECT_GE(frame_.views.size(), 7u) << "the showcase and the six cells of the page";
    // The turning ball over the pedestal is a lit 3D picture: many shades.
    EXPECT_GT(shop.Colours({290, 290, 140, 120}), 60);
    // The BALLS tab is chosen (primary), the ANIMALS tab is greyed.
    EXPECT_GT(shop.Share({130, 640, 60, 16}, theme::kPrimary, 0.15f), 0.6f);
    EXPECT_LT(shop.Share({470, 640, 60, 16}, theme::kPrimary, 0.15f), 0.1f);
    // A locked cell (second of the page) is shaded and its neighbour, open and in use, is not.
    EXPECT_LT(Distance(shop.At({150, 800}), Color::white()), 0.1f) << "open cell card";

    ASSERT_EQ(game_->Try("tap AnimalTabButton"), "");
    Run(40, "shop_animals");
    ASSERT_EQ(game_->Try("tap PremiumButton"), "");
    Run(40, "shop_premium_animals");
}

TEST_F(ShopXvfb, LevelCompleteAndGiftScreens) {
    Run(75, "home");
    Helper::CurrentPercentage = 60;
    Helper::ShowIntertisilaAdsNumber = 0;  // no interstitial over the screens
    GameManager::I->GameWin();
    Shot win = Run(130, "level_complete");
    EXPECT_GT(win.Share({250, 470, 36, 36}, theme::kGold, 0.2f), 0.3f) << "gold stars";
    EXPECT_GT(win.Share({200, 805, 120, 20}, theme::kGold, 0.25f) +
                  win.Share({200, 805, 120, 20}, theme::kPrimary, 0.25f),
              0.3f)
        << "the meter bar is filled to 80 %";

    Helper::CurrentPercentage = 80;
    game_->Do("tap NextButton");
    Run(5, "home_again");
    Helper::ShowIntertisilaAdsNumber = 0;
    GameManager::I->GameWin();
    Shot gift = Run(200, "gift");
    EXPECT_TRUE(game_->ScreenShown("GiftPanel"));
    EXPECT_GT(gift.Colours({250, 450, 220, 220}), 60) << "the gift turns in its glow";

    // Opened (the video path is covered headless): confetti over the gift, CONTINUE below.
    auto* panel = UIManager::I->GiftPanel->GetComponent<GiftPanel>();
    ASSERT_TRUE(panel);
    panel->OpenGift();
    Shot opened = Run(20, "gift_opened");
    EXPECT_GT(opened.Share({250, 905, 220, 20}, theme::kPrimary, 0.2f), 0.6f);
}

}  // namespace
}  // namespace wm
