// Screenshot test of the real game's interface: boots the game, draws the home screen and
// the settings dialog through the renderer in a real window (xvfb-run in CI) and checks that
// what a player would see is there.
#include <gtest/gtest.h>

#include <string>

#include "game/ui/Theme.h"
#include "tests/support/Screenshot.h"

namespace wm {
namespace {

using test::Shot;
using ScreensXvfb = test::WindowedGameTest;

TEST_F(ScreensXvfb, HomeAndSettingsAreDrawn) {
    // The fade is over after a second: the home screen as a player first sees it.
    Shot home = Run(75, "home");
    ASSERT_FALSE(home.img.empty());
    EXPECT_GT(home.Colours(), 300) << "not a blank picture";
    EXPECT_EQ(renderer_->stats().glErrors, 0);
    Color sky = home.At({360, 560});

    // START pill in the primary colour, its label white in the middle.
    float startY = theme::kStartY;
    EXPECT_GT(home.Share({200, startY - 35, 60, 20}, theme::kPrimary, 0.15f), 0.8f);
    EXPECT_GT(home.Share({270, startY - 25, 180, 50}, Color::white(), 0.1f), 0.1f);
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
    EXPECT_GT(test::ColourDistance(sky, theme::kInk), 0.3f)
        << "the middle shows the world, not the interface";

    // Settings: the dim layer over the home screen, the white panel with its orange header,
    // three switches (green while on) and the red close button.
    ASSERT_EQ(game_->Try("tap SettingButton"), "");
    Shot settings = Run(40, "settings");
    EXPECT_GT(test::ColourDistance(settings.At({200, 1170}), home.At({200, 1170})), 0.1f)
        << "dimmed";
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

// A 21:9 window (at three quarters of 720 x 1680, to fit the test's screen): the picture fills
// it with no bars, the HUD at the top, the ring at the bottom, the world in between.
class TallScreenXvfb : public test::WindowedGameTest {
  protected:
    void SetUp() override {
        Open({.title = "wobblemoor tall",
              .width = 540,
              .height = 1260,
              .vsync = false,
              .resizable = false});
    }
};

TEST_F(TallScreenXvfb, FillsTheWindowWithTheHudOnTopAndTheRingBelow) {
    Shot home = Run(75, "home_tall");
    ASSERT_FALSE(home.img.empty());
    EXPECT_EQ(home.vp.canvasY, 0) << "no bars above or below";
    EXPECT_EQ(home.vp.canvasH, home.vp.height);
    EXPECT_NEAR(home.vp.uiHeight, 1680.f, 1.f);
    // START in the middle; the corner buttons on the bottom margin.
    float middle = home.vp.uiHeight * 0.5f;
    float startY = middle + theme::kStartY - 640.f;
    EXPECT_GT(home.Share({200, startY - 35, 60, 20}, theme::kPrimary, 0.15f), 0.8f);
    float cornerY = home.vp.uiHeight - (theme::kCanvasH - theme::kCornerButtonY);
    EXPECT_GT(home.Share({52, cornerY - 50, 80, 12}, theme::kSecondary, 0.2f), 0.6f);

    ASSERT_EQ(game_->Try("tap StartButton"), "");
    Shot play = Run(40, "play_tall");
    // The level pill under the banner, white; the world right below the HUD band and down to
    // the bottom edge: many colours, not a bar.
    EXPECT_GT(play.Share({176, theme::kLevelPillY - 10, 12, 20}, Color::white(), 0.12f), 0.8f);
    EXPECT_GT(play.Colours({0, theme::kHudBottom + 20, 720, 300}), 40);
    EXPECT_GT(play.Colours({0, play.vp.uiHeight - 320, 720, 320}), 10);
}

}  // namespace
}  // namespace wm
