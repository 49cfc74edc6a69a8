// The shop played through the real game: where it opens, browsing, premium skins bought
// with three videos over two visits, random unlocks, and paging by dragging.
#include "game/shop/ShopItemType.h"
#include "game/shop/ShopPanelManager.h"
#include "tests/shop/RewardsFixture.h"

namespace wm {
namespace {

using test::RewardsTest;

// Plays the shop through driver commands and then reads the outcome from the JSON state that
// Shop() returns, or from the cells themselves where a mark or lock has to be seen. Each test
// boots the game and opens the shop before anything else, because the later taps and drags act on
// what the shop has on screen. Frames are stepped between an action and a check when the result
// takes time, such as a slide, a page snap or a watched video.
class ShopTest : public RewardsTest {
  protected:
    // A failed assertion here ends only this helper, so the calling test still runs on.
    void OpenShop() {
        game->Do("tap ShopButton");
        game->Frames(1);
        ASSERT_TRUE(Shop()["shown"]);
    }
    // The group is passed as a pointer to member, so one helper serves every group, as in
    // Cell(&ShopPanelManager::Premium_Ball, 5). The panel must already exist, since its instance
    // is dereferenced unchecked.
    ShopItems& Cell(Ref<ShopItemType> ShopPanelManager::*group, int n) {
        return *((*ShopPanelManager::I).*group)->ShopItemList.at(static_cast<size_t>(n));
    }
    // A null reference counts as hidden, so a check that something is not shown also passes when
    // the object does not exist.
    static bool Shown(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }
};

TEST_F(ShopTest, OpensOnTheBallGroupInUseAtThePageOfTheBall) {
    Boot();
    // The ball in use is set before the reload and the opening, because the shop takes its
    // starting group, showcase and page from it.
    Helper::Current_Ball_Type = "Primimum_Ball";
    Helper::Current_Ball_Skin = 8;
    Reload();
    OpenShop();
    nlohmann::json s = Shop();
    EXPECT_EQ(s["group"], "Primimum_Ball");
    EXPECT_EQ(s["showcase"]["index"], 8);
    EXPECT_EQ(s["showcase"]["item"], "Show_Primimum_Ball_8");
    // A page holds six cells, so index 8 falls on page 8 / 6 = 1, the second one counted from
    // zero.
    EXPECT_EQ(s["page"], 1);
    EXPECT_EQ(s["dot"], 1);
    EXPECT_TRUE(s["tabs"]["AnimalNotSelect"]);
    EXPECT_FALSE(s["tabs"]["BallNotSelect"]);
    // The skin slides in from the side over half a second.
    Transform& shown = ShopPanelManager::I->_OldShowItem->transform();
    // Read only one frame after the tap, while the skin is still far to the left.
    EXPECT_LT(shown.localPosition().x, -600.f);
    game->Wait(0.55f);
    EXPECT_FLOAT_EQ(shown.localPosition().x, 0.f);

    // The other ball group and the animal groups start at their first skin.
    game->Do("tap RegularButton");
    // The JSON is a snapshot, so it has to be fetched again after each tap.
    s = Shop();
    EXPECT_EQ(s["group"], "Reguler_Ball");
    EXPECT_EQ(s["showcase"]["index"], 0);
    EXPECT_EQ(s["page"], 0);
    game->Wait(0.55f);
    // The reference was taken before the group changed, so it still follows ball 8, now the
    // outgoing skin, which ends on the opposite side from where it came in.
    EXPECT_FLOAT_EQ(shown.localPosition().x, ShopPanelManager::kSlideDistance) << "slid out";
    game->Do("tap AnimalTabButton");
    s = Shop();
    EXPECT_EQ(s["group"], "Reguler_Animal");
    EXPECT_EQ(s["showcase"]["index"], 0);
    EXPECT_TRUE(s["tabs"]["BallNotSelect"]);
    EXPECT_FALSE(s["tabs"]["AnimalNotSelect"]);
    game->Do("tap PremiumButton");
    EXPECT_EQ(Shop()["group"], "Priminum_Animal");
    EXPECT_EQ(Shop()["showcase"]["index"], 0);
}

TEST_F(ShopTest, BrowsingWrapsAroundAndLockedRegularCellsOnlyShow) {
    Boot();
    OpenShop();
    int total = Shop()["showcase"]["total"];
    ASSERT_EQ(total, static_cast<int>(GameManager::I->RegularBallPrefabs.size()));
    game->Do("tap ShopPrevButton");
    EXPECT_EQ(Shop()["showcase"]["index"], total - 1);
    // The last skin's page comes from whole division: with 10 skins the last index is 9, and 9 / 6
    // gives page 1.
    EXPECT_EQ(Shop()["page"], (total - 1) / 6);
    game->Do("tap ShopNextButton");
    EXPECT_EQ(Shop()["showcase"]["index"], 0);
    EXPECT_EQ(Shop()["page"], 0);
    EXPECT_EQ(int(Helper::Current_Ball_Skin), 0) << "browsing keeps the ball in use";

    // A locked regular cell: into the showcase, nothing else.
    game->Wait(0.6f);
    game->Do("tap Cell_Reguler_Ball_3");
    game->Frames(2);
    EXPECT_EQ(Shop()["showcase"]["index"], 3);
    // An empty answer means no ad came up, so a tap on a locked regular cell does not offer a
    // video.
    EXPECT_EQ(AdUp(), "");
    EXPECT_EQ(int(Helper::Current_Ball_Skin), 0);
    EXPECT_FALSE(IsOpen(Shop_Item_Type::Reguler_Ball, 3));
}

TEST_F(ShopTest, PremiumSkinOpensOnItsThirdVideoOverTwoVisits) {
    Boot();
    OpenShop();
    game->Do("tap PremiumButton");
    // Stops one short of the three videos needed, so that the last one can be watched on a second
    // visit.
    for (int watched = 1; watched <= 2; ++watched) {
        game->Do("tap Cell_Primimum_Ball_5");
        game->Frames(2);
        EXPECT_EQ(Shop()["showcase"]["index"], 5);
        WatchVideo();
        // The key is the group name followed directly by the cell number, with no separator.
        EXPECT_EQ(Shop()["counts"]["Primimum_Ball5"], ShopItems::VideoCountText(watched));
        game->Wait(0.3f);  // the next video loads
    }
    EXPECT_FALSE(IsOpen(Shop_Item_Type::Primimum_Ball, 5));

    game->Do("tap ShopBackButton");
    game->Frames(2);
    EXPECT_FALSE(Shop()["shown"]);
    OpenShop();
    game->Do("tap PremiumButton");
    ShopItems& cell = Cell(&ShopPanelManager::Premium_Ball, 5);
    // Written out instead of built with VideoCountText, so the text format is checked too, along
    // with the count surviving the close.
    EXPECT_EQ(Shop()["counts"]["Primimum_Ball5"], "(2/3)");
    EXPECT_TRUE(Shown(cell._LockImage));
    EXPECT_TRUE(Shown(cell._BottomImage));

    game->Do("tap Cell_Primimum_Ball_5");
    game->Frames(2);
    WatchVideo();
    EXPECT_TRUE(IsOpen(Shop_Item_Type::Primimum_Ball, 5));
    EXPECT_EQ(Helper::Current_Ball_Type.value(), "Primimum_Ball");
    EXPECT_EQ(int(Helper::Current_Ball_Skin), 5);
    EXPECT_FALSE(Shown(cell._LockImage));
    EXPECT_FALSE(Shown(cell._BottomImage));
    EXPECT_TRUE(Shown(cell._SelectImage)) << "the in-use mark moved to it";
    // A mark under an inactive parent also counts as hidden, so the regular group is brought up
    // before its first cell is checked.
    game->Do("tap RegularButton");
    EXPECT_FALSE(Shown(Cell(&ShopPanelManager::Regular_Ball, 0)._SelectImage));
}

TEST_F(ShopTest, RandomUnlockOpensOneLockedSkinOfTheGroupShown) {
    Boot();
    OpenShop();
    game->Do("tap PremiumButton");
    size_t premium = GameManager::I->PremiumBallPrefabs.size();
    game->Do("tap RandomUnlockButton");
    game->Frames(2);
    WatchVideo();
    EXPECT_EQ(OpenCount(Shop_Item_Type::Primimum_Ball, premium), 1);
    // The pick is random, so the index is read from the ball now in use and the other checks are
    // made against it.
    int k = Helper::Current_Ball_Skin;
    EXPECT_TRUE(IsOpen(Shop_Item_Type::Primimum_Ball, k)) << "the opened ball is in use";
    EXPECT_EQ(Helper::Current_Ball_Type.value(), "Primimum_Ball");
    EXPECT_EQ(Shop()["showcase"]["index"], k);
    // The one open regular ball was open from the start, so the unlock took nothing from the group
    // that was not shown.
    EXPECT_EQ(OpenCount(Shop_Item_Type::Reguler_Ball, GameManager::I->RegularBallPrefabs.size()),
              1);

    // A group with nothing locked: its marker covers the button, and an unlock opens nothing.
    OpenAll(GameManager::I->RegularBallPrefabs, Shop_Item_Type::Reguler_Ball);
    // The skins were opened without the shop's own buttons, so it is closed and reopened before
    // its state is read.
    game->Do("tap ShopBackButton");
    game->Frames(2);
    OpenShop();
    game->Do("tap RegularButton");
    nlohmann::json before = Shop();
    EXPECT_EQ(before["allOpen"], nlohmann::json::array({"Reguler_Ball"}));
    // Try hands back the error text where Do would fail the test, and here the tap is expected to
    // be refused.
    EXPECT_NE(game->Try("tap RandomUnlockButton"), "");
    game->Wait(0.3f);
    // Called directly to get past the covered button, so the unlock itself is tested with nothing
    // left to open.
    ShopPanelManager::I->RandomUnlock();
    game->Frames(2);
    WatchVideo();
    nlohmann::json after = Shop();
    EXPECT_EQ(after["open"], before["open"]);
    EXPECT_EQ(after["inUse"], before["inUse"]);
}

TEST_F(ShopTest, DraggingTheCellsTurnsThePages) {
    Boot();
    OpenShop();
    game->Do("tap AnimalTabButton");
    ASSERT_EQ(Shop()["pages"], 3);
    // A slow drag of 200 units to the left, starting on a cell.
    game->Do("press 600 880");
    // Twenty steps of 10 units, from 590 down to 400.
    for (int x = 590; x >= 400; x -= 10) game->Do("drag " + std::to_string(x) + " 880");
    game->Do("release 400 880");
    // Has to be read before the wait, which gives the snap time to finish.
    EXPECT_TRUE(Shop()["snapping"]);
    game->Wait(0.3f);
    nlohmann::json s = Shop();
    EXPECT_EQ(s["page"], 1);
    EXPECT_EQ(s["dot"], 1);
    EXPECT_FALSE(s["snapping"]);
    EXPECT_EQ(s["showcase"]["index"], 0) << "paging leaves the showcase alone";
    // A quick flick back to the right.
    game->Do("press 300 880");
    // One step of only 30 units, against 200 before: a short quick move turns the page as well,
    // here from 1 back to 0.
    game->Do("drag 330 880");
    game->Do("release 330 880");
    game->Wait(0.3f);
    EXPECT_EQ(Shop()["page"], 0);
}

}  // namespace
}  // namespace wm
