/*
 * Runs the whole game on a temporary data folder, sends it to a level whose template is missing or
 * broken, presses space, and checks through GameManager and the log that level 1 is placed and the
 * cause reported.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/core/Progress.h"
#include "game/gameplay/GameManager.h"
#include "game/levels/Assets.h"
#include "tests/support/Harness.h"

using namespace wm;
using wm::test::Game;
using wm::test::TempDir;

namespace {

// Switches the assets folder for one test.
class AssetsOverride {
  public:
    // The old folder is copied before the body switches it, so the destructor can restore it.
    explicit AssetsOverride(const std::filesystem::path& dir) : old_(AssetsDir()) {
        SetAssetsDir(dir);
    }
    ~AssetsOverride() { SetAssetsDir(old_); }

  private:
    std::filesystem::path old_;
};

// Gives an empty name when there is no manager or level, so the comparison fails without
// dereferencing null.
std::string PlacedName() {
    GameManager* gm = GameManager::I.Get();
    return gm && gm->placedLevel ? gm->placedLevel->name() : "";
}

TEST(LevelPlacement, AMissingTemplateLogsAnErrorAndPlacesLevelOne) {
    TempDir dir;
    Game g(dir.path());
    progress::GoToLevel(99);
    g.Do("key space");
    g.Frames(2);
    EXPECT_EQ(PlacedName(), "Level 1");
    EXPECT_TRUE(Debug::Contains("Level 99.json: no such level file"));
    EXPECT_TRUE(Debug::Contains("level template 99 is missing; placing level 1 instead"));
}

TEST(LevelPlacement, ABrokenTemplateIsReportedWithItsPlaceAndLevelOneIsPlaced) {
    TempDir data, assets;
    std::filesystem::create_directories(assets.path() / "Levels");
    // Has to come before the override, while AssetsDir() still names the real folder.
    std::filesystem::copy_file(AssetsDir() / "Levels" / "Level 1.json",
                               assets.path() / "Levels" / "Level 1.json");
    std::ofstream(assets.path() / "Levels" / "Level 2.json")
        << R"({"objects": [{"name": "Bar", "behaviours": [{"type": "Spinner"}]}]})";
    AssetsOverride use(assets.path());
    // Declared after the override, so the game is destroyed before the folder switches back.
    Game g(data.path());
    progress::GoToLevel(2);
    g.Do("key space");
    g.Frames(2);
    EXPECT_EQ(PlacedName(), "Level 1");
    EXPECT_TRUE(Debug::Contains(
        "Level 2.json: /objects/0/behaviours/0/type [Bar]: unknown behaviour \"Spinner\""));
    EXPECT_EQ(g.State()["IsGameOver"], false);  // the game goes on with level 1
}

}  // namespace
