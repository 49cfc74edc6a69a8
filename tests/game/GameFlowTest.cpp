#include <gtest/gtest.h>

#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/Synth.h"
#include "engine/platform/PrefStore.h"
#include "game/core/Helper.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/Skins.h"
#include "tests/support/Harness.h"

using namespace wm;
using wm::test::Game;
using wm::test::TempDir;

namespace {

TEST(GameFlow, FreshStartShowsHomeAtLevelOne) {
    TempDir dir;
    Game g(dir.path());
    auto s = g.State();
    EXPECT_TRUE(g.ScreenShown("HomePanel"));
    EXPECT_TRUE(g.ScreenShown("PlayerControllerPanel"));
    EXPECT_FALSE(g.ScreenShown("GamePlayPanel"));
    EXPECT_EQ(s["helper"]["CurrentLevel"], 1);
    EXPECT_EQ(s["helper"]["Current_Ball_Type"], "Reguler_Ball");
    EXPECT_EQ(s["IsGameOver"], false);

    // Starting skins are open; the open animals are the first three regular ones, in order.
    EXPECT_TRUE(Helper::IsItemOpen(Helper::BallSkin, "Reguler_Ball0"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Helper::IsItemOpen(Helper::AnimalSkin, "Reguler_Animal" + std::to_string(i)));
    GameManager& gm = *GameManager::I;
    ASSERT_EQ(gm.OpenAnimalList.size(), 3u);
    // Raw pointers are compared, so each entry must be the very same template object, not just one
    // with an equal name.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(gm.OpenAnimalList[i].Get(), gm.RegularAnimalsList[i].Get());
    EXPECT_EQ(gm.GetCurrentBallObject(), gm.RegularBallPrefabs[0].Get());
    ASSERT_TRUE(gm.placedLevel);
    EXPECT_EQ(gm.placedLevel->name(), "Level 1");
}

TEST(GameFlow, OpenedPremiumAnimalJoinsAfterRegularOnesAtNextLoad) {
    TempDir dir;
    Game g(dir.path());
    Helper::MakeThisItemOpen(Helper::AnimalSkin, "Priminum_Animal4");
    g.Do("key space");
    g.Frames(1);
    GameManager& gm = *GameManager::I;
    ASSERT_EQ(gm.OpenAnimalList.size(), 4u);
    // The starting animals fill slots 0 to 2, so the premium one lands in slot 3; the 4 in its
    // name is its index in the premium list.
    EXPECT_EQ(gm.OpenAnimalList[3].Get(), gm.PreminumAnimalsList[4].Get());
    EXPECT_EQ(gm.GiveAnimalObject(gm.OpenAnimalList[3]->GetComponent<Animal>()->AnimalEnum),
              gm.PreminumAnimalsList[4].Get());
}

TEST(GameFlow, BallTemplateChoice) {
    TempDir dir;
    Game g(dir.path());
    GameManager& gm = *GameManager::I;
    Helper::Current_Ball_Type = "Primimum_Ball";
    Helper::Current_Ball_Skin = 2;
    EXPECT_EQ(gm.GetCurrentBallObject(), gm.PremiumBallPrefabs[2].Get());
    Helper::Current_Ball_Type = "anything else";  // any other text selects the premium list
    EXPECT_EQ(gm.GetCurrentBallObject(), gm.PremiumBallPrefabs[2].Get());
    // The type still selects the premium list here, yet the fallback comes from the regular one.
    Helper::Current_Ball_Skin = 99;  // stale number: regular ball 0 and an error
    EXPECT_EQ(gm.GetCurrentBallObject(), gm.RegularBallPrefabs[0].Get());
    EXPECT_TRUE(Debug::Contains("GetCurrentBallObject"));
}

TEST(GameFlow, OpenRangeTests) {
    TempDir dir;
    Game g(dir.path());
    GameManager& gm = *GameManager::I;
    EXPECT_FALSE(gm.CheckIfAllRegularBallSkinOpen());
    for (size_t i = 0; i < gm.RegularBallPrefabs.size(); ++i)
        Helper::MakeThisItemOpen(Helper::BallSkin, "Reguler_Ball" + std::to_string(i));
    EXPECT_TRUE(gm.CheckIfAllRegularBallSkinOpen());
    std::vector<Ref<GameObject>> empty;
    // Now `empty` holds the real list, so the second swap puts it back before the game shuts down.
    gm.PremiumBallPrefabs.swap(empty);
    EXPECT_TRUE(gm.CheckIfAllPreminumBallSkinOpen());  // an empty list answers true
    gm.PremiumBallPrefabs.swap(empty);
}

TEST(GameFlow, LossShowsGameOverAfterTwoAndAHalfSecondsOfGameTime) {
    TempDir dir;
    Game g(dir.path());
    GameManager& gm = *GameManager::I;
    gm.StartButtonClick();
    EXPECT_TRUE(g.ScreenShown("GamePlayPanel"));
    gm.GameOver();
    EXPECT_FALSE(g.ScreenShown("GamePlayPanel"));
    // At half speed 4.9 s of waiting is 2.45 s of game time, just short of 2.5; the next 0.2 s
    // brings it to 2.55.
    g.engine().timeScale = 0.5f;  // the timed call runs on the scaled clock
    g.Wait(4.9f);
    EXPECT_FALSE(g.ScreenShown("GameOverPanel"));
    g.Wait(0.2f);
    EXPECT_TRUE(g.ScreenShown("GameOverPanel"));
    EXPECT_TRUE(g.State()["IsGameOver"]);
}

TEST(GameFlow, SpaceReloadsWithAClick) {
    TempDir dir;
    Game g(dir.path());
    // A Ref tests false once its object is destroyed, so it can show that the reload replaced the
    // manager; a raw pointer would dangle.
    Ref<GameManager> first = GameManager::I;
    int loads = g.engine().sceneLoadCount();
    g.Do("key space");
    EXPECT_EQ(g.engine().sceneLoadCount(), loads + 1);
    EXPECT_FALSE(first);
    EXPECT_TRUE(GameManager::I);
    auto audio = std::dynamic_pointer_cast<NullAudioDevice>(g.engine().services().audio);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->CountEvents(AudioEventKind::OneShot, Synth::Click()->name), 1);
}

TEST(GameFlow, MissingLevelTemplatePlacesLevelOne) {
    TempDir dir;
    {
        // Scoped so that the store is closed before the game opens the same directory.
        SqlitePrefStore store(dir.path());
        store.SetInt("CurrentLevel", 77);
    }
    Game g(dir.path());
    ASSERT_TRUE(GameManager::I->placedLevel);
    EXPECT_EQ(GameManager::I->placedLevel->name(), "Level 1");
    EXPECT_TRUE(Debug::Contains("level template 77 is missing"));
}

TEST(Driver, MalformedCommandsAreErrors) {
    TempDir dir;
    Game g(dir.path());
    for (const char* bad : {"frames", "frames -1", "frames x", "wait abc", "key f", "focus maybe",
                            "nonsense", "state now"})
        EXPECT_NE(g.Try(bad), "") << bad;
    EXPECT_EQ(g.Try("# only a comment"), "");
    // Numbers out of range are refused before any frame runs, with the limit in the error.
    const long long frame = g.State()["frame"];
    for (const char* huge : {"frames 10000001", "frames 99999999999999999999", "frames 1e9",
                             "wait 1000001", "wait 1e308", "wait -0.5", "wait nan", "wait inf"}) {
        std::string err = g.Try(huge);
        // The first letter tells `frames` from `wait`, and so which limit the error must quote.
        EXPECT_NE(err.find(huge[0] == 'f' ? "from 0 to 10000000" : "from 0 to 1000000"),
                  std::string::npos)
            << huge << ": " << err;
    }
    EXPECT_EQ(g.State()["frame"], frame);
    std::istringstream script("frames 2\nstate\nbogus 1\nstate\n");
    std::ostringstream out, err;
    // The run stops at the bad third line with result 2, so the second `state` prints nothing and
    // one output line is left.
    EXPECT_EQ(g.driver->Run(script, out, err), 2);
    EXPECT_NE(err.str().find("script line 3"), std::string::npos);
    std::string printed = out.str();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

}  // namespace
