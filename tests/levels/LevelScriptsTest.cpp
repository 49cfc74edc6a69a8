#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/Progress.h"
#include "tests/support/Harness.h"
#include "tools/fairness.h"

using namespace wm;
using wm::test::Game;
using wm::test::TempDir;

namespace {

const std::filesystem::path kScriptsFile =
    std::filesystem::path(WM_SOURCE_ASSETS_DIR).parent_path() / "tests/levels/scripts.json";

// One recorded script of shots per level (tools/shot_search finds them), kept in
// tests/levels/scripts.json: each wins its level from a fresh start. After each shot the script
// waits until the ball rests; after the last, until the parade is over and the level-complete
// screen is up. Changing a level, the ball, the animal skins or the physics can break a script:
// record it again with
//   tools/record_scripts.py N        (or --failing: every level whose script no longer wins)
// The lines follow the start below (wait 1, tap StartButton, wait 0.5).
struct LevelScript {
    // Used as the progress to set up, as the level the second game must report and as part of the
    // test's name. It has to be distinct within the table, since GoogleTest refuses two instances
    // with the same name.
    int level;
    // Passed to the driver in order, word for word. Shots and waits alternate and the list ends in
    // a wait, because the win is checked straight after the last line with no delay of its own.
    std::vector<std::string> lines;
};

// For readable test names and failure messages.
void PrintTo(const LevelScript& s, std::ostream* os) { *os << "level " << s.level; }

std::vector<LevelScript> LoadScripts() {
    std::string why;
    std::vector<LevelScript> out;
    for (auto& [level, lines] : bot::ReadLevelScripts(kScriptsFile, &why))
        out.push_back({level, lines});
    if (!why.empty()) ADD_FAILURE() << why;
    return out;
}

const std::vector<LevelScript> kScripts = LoadScripts();

// Only carries the script as the test's parameter. The directory and the games are made inside the
// test body, so no script inherits the saved progress of another.
class LevelScripts : public ::testing::TestWithParam<LevelScript> {};

TEST_P(LevelScripts, WinsFromAFreshStart) {
    const LevelScript& s = GetParam();
    TempDir dir;
    {  // a player whose progress stands at this level
        Game setup(dir.path());
        progress::GoToLevel(s.level);
    }
    Game g(dir.path());
    ASSERT_EQ(g.State()["helper"]["CurrentLevel"], s.level);
    ASSERT_TRUE(g.ScreenShown("HomePanel"));
    g.Do("wait 1");
    g.Do("tap StartButton");
    g.Do("wait 0.5");
    for (auto& line : s.lines) {
        g.Do(line);
        ASSERT_EQ(g.driver->Section("IsGameOver"), false) << "lost at: " << line;
    }
    auto state = g.State();
    EXPECT_EQ(state["IsGameWin"], true);
    EXPECT_EQ(state["IsGameOver"], false);
    EXPECT_TRUE(g.ScreenShown("GameWinPanel"));
    // The parade showed the collected animals, one per slot, before the screen came.
    EXPECT_EQ(state["parade"]["started"], true);
    int collected = static_cast<int>(state["collected"].size());
    EXPECT_EQ(state["parade"]["shown"], std::min(collected, 5));
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelScripts, ::testing::ValuesIn(kScripts),
                         [](const auto& info) {
                             // Level 7 becomes EveryLevel/LevelScripts.WinsFromAFreshStart/Level7,
                             // the name to filter by when a single script has to be run again.
                             return "Level" + std::to_string(info.param.level);
                         });

// A drag up, towards the goal, fires the ball backwards: on every level that is a wasted shot,
// never a loss (a rail or track behind the start).
class WrongWay : public ::testing::TestWithParam<LevelScript> {};

TEST_P(WrongWay, ShotsBackwardsFromTheStartAreWastedNotLost) {
    for (const char* shot : {"shoot 0 -1", "shoot 0.5 -0.87", "shoot -0.5 -0.87"}) {
        TempDir dir;
        {
            Game setup(dir.path());
            progress::GoToLevel(GetParam().level);
        }
        Game g(dir.path());
        g.Do("tap StartButton");
        g.Do("wait 0.5");
        g.Do(shot);
        g.Do("wait 4");
        EXPECT_EQ(g.driver->Section("IsGameOver"), false) << shot;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, WrongWay, ::testing::ValuesIn(kScripts), [](const auto& info) {
    return "Level" + std::to_string(info.param.level);
});

TEST(LevelScripts, CoverEveryShippedLevel) {
    TempDir dir;
    Game g(dir.path());
    EXPECT_EQ(static_cast<int>(kScripts.size()), Resources::CountFolder("Levels"));
}

}  // namespace
