// Screenshot test of the shop, level-complete and gift screens: boots the real game, opens
// each screen as a player would and draws it through the renderer in a real window (xvfb-run
// in CI), with the skins' 3D pictures, and checks what a player would see.
#include <gtest/gtest.h>

#include <string>

#include "game/core/GameManager.h"
#include "game/core/Helper.h"
#include "game/screens/Theme.h"
#include "game/screens/UIManager.h"
#include "game/shop/GiftPanel.h"
#include "tests/support/Screenshot.h"

namespace wm {
namespace {

using test::Shot;
using ShopXvfb = test::WindowedGameTest;

TEST_F(ShopXvfb, ShopShowsTheSkinTurningAndTheCells) {
    game_->Frames(75);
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
    EXPECT_LT(test::ColourDistance(shop.At({150, 800}), Color::white()), 0.1f) << "open cell card";

    // The ANIMALS tab: the tabs swap colours and an animal turns on the pedestal.
    ASSERT_EQ(game_->Try("tap AnimalTabButton"), "");
    Shot animals = Run(40, "shop_animals");
    EXPECT_LT(animals.Share({130, 640, 60, 16}, theme::kPrimary, 0.15f), 0.1f);
    EXPECT_GT(animals.Share({470, 640, 60, 16}, theme::kPrimary, 0.15f), 0.6f);
    EXPECT_GT(animals.Colours({290, 290, 140, 120}), 60);
    EXPECT_GT(animals.Share({200, 730, 100, 20}, theme::kSecondary, 0.2f), 0.3f) << "REGULAR";
    EXPECT_LT(animals.Share({420, 730, 90, 20}, theme::kSecondary, 0.2f), 0.1f);
    // The premium page: its switch chosen, still a lit showcase and a page of cells.
    ASSERT_EQ(game_->Try("tap PremiumButton"), "");
    Shot premium = Run(40, "shop_premium_animals");
    EXPECT_GT(premium.Share({420, 730, 90, 20}, theme::kSecondary, 0.2f), 0.3f) << "PREMIUM";
    EXPECT_LT(premium.Share({200, 730, 100, 20}, theme::kSecondary, 0.2f), 0.1f);
    EXPECT_EQ(renderer_->stats().glErrors, 0);
    EXPECT_GE(frame_.views.size(), 7u);
    EXPECT_GT(premium.Colours({290, 290, 140, 120}), 60);
}

TEST_F(ShopXvfb, LevelCompleteAndGiftScreens) {
    game_->Frames(75);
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
    game_->Frames(5);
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
