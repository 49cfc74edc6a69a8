#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Helper.h"
#include "tests/support/Harness.h"

using namespace wm;
using wm::test::Game;
using wm::test::TempDir;

namespace {

// One recorded script of shots per level (tools/shot_search finds them): each wins its level
// from a fresh start. After each shot the script waits until the ball rests; after the last,
// until the parade is over and the level-complete screen is up. Changing a level, the ball,
// the animal skins or the physics can break a script: record it again with
//   build/tools/shot_search search N
// and paste its lines after the first three (the start below).
struct LevelScript {
    int level;
    std::vector<std::string> lines;
};

const LevelScript kScripts[] = {
    {1,
     {"shoot 0.00 1.00", "wait 3.25", "shoot -0.13 0.99", "wait 2.5", "shoot 0.23 0.87",
      "wait 6.25"}},
    {2,
     {"shoot -0.13 0.99", "wait 3.25", "shoot -0.26 0.97", "wait 3", "shoot -0.13 0.99",
      "wait 5.5"}},
    {3,
     {"shoot 0.00 1.00", "wait 3.25", "shoot 0.13 0.99", "wait 3", "shoot 0.00 1.00", "wait 5.25"}},
    {4,
     {"shoot 0.26 0.97", "wait 3.25", "shoot 0.38 0.92", "wait 3", "shoot 0.26 0.97", "wait 5.25"}},
    {5,
     {"shoot 0.13 0.99", "wait 3", "shoot 0.00 1.00", "wait 2.5", "shoot -0.26 0.97", "wait 3",
      "shoot 0.23 0.87", "wait 4.75"}},
    {6,
     {"shoot 0.00 1.00", "wait 3.25", "shoot -0.50 0.87", "wait 3.25", "shoot 0.00 1.00", "wait 3",
      "shoot -0.27 0.65", "wait 4"}},
    {7,
     {"shoot -0.13 0.99", "wait 2.75", "shoot 0.26 0.97", "wait 2.5", "shoot 0.00 1.00",
      "wait 2.75", "shoot -0.13 0.99", "wait 4.25"}},
    {8,
     {"shoot 0.00 1.00", "wait 3.25", "shoot 0.00 1.00", "wait 3", "shoot 0.13 0.99", "wait 3.25",
      "shoot -0.16 0.58", "wait 3.75"}},
    {9,
     {"shoot -0.13 0.99", "wait 3.25", "shoot -0.13 0.99", "wait 3.25", "shoot 0.38 0.92",
      "wait 5.5"}},
    {10,
     {"shoot -0.13 0.99", "wait 3.25", "shoot 0.00 1.00", "wait 2.75", "shoot -0.13 0.99",
      "wait 3.25", "shoot -0.13 0.99", "wait 5.5"}},
    {11,
     {"shoot -0.13 0.99", "wait 3", "shoot -0.38 0.92", "wait 3.25", "shoot 0.00 1.00",
      "wait 6.5"}},
    {12,
     {"shoot 0.13 0.99", "wait 2.75", "shoot -0.26 0.97", "wait 2.75", "shoot 0.13 0.99",
      "wait 3.25", "shoot 0.13 0.99", "wait 5.5"}},
    {13,
     {"shoot 0.13 0.99", "wait 3.25", "shoot 0.00 1.00", "wait 3", "shoot -0.50 0.87", "wait 3.25",
      "shoot -0.26 0.97", "wait 5.75"}},
    {14,
     {"shoot -0.12 0.89", "wait 3", "shoot 0.12 0.89", "wait 2.5", "shoot 0.13 0.99", "wait 2.5",
      "shoot -0.23 0.87", "wait 2.5", "shoot 0.26 0.97", "wait 2.75", "shoot -0.49 0.63",
      "wait 6.75"}},
    {15,
     {"shoot 0.00 1.00", "wait 3.25", "shoot 0.00 1.00", "wait 3", "shoot -0.13 0.99", "wait 3",
      "shoot 0.50 0.87", "wait 5"}},
    {16,
     {"shoot -0.13 0.99", "wait 3", "shoot 0.38 0.92", "wait 2.75", "shoot 0.13 0.99", "wait 3.25",
      "shoot -0.55 0.71", "wait 5"}},
    {17,
     {"shoot -0.12 0.89", "wait 3", "shoot -0.50 0.87", "wait 3", "shoot 0.61 0.79", "wait 3",
      "shoot 0.00 1.00", "wait 6.75"}},
    {18,
     {"shoot 0.00 1.00", "wait 3", "shoot -0.13 0.99", "wait 3.75", "shoot 0.00 1.00", "wait 3",
      "shoot 0.13 0.99", "wait 2.5", "shoot 0.13 0.99", "wait 5.75"}},
    {19,
     {"shoot 0.00 1.00", "wait 3.25", "shoot -0.13 0.99", "wait 3.25", "shoot 0.00 1.00",
      "wait 3.25", "shoot -0.13 0.99", "wait 5.75"}},
    {20,
     {"shoot 0.12 0.89", "wait 3", "shoot -0.26 0.97", "wait 2.75", "shoot 0.23 0.87", "wait 2.25",
      "shoot 0.00 1.00", "wait 3", "shoot 0.26 0.97", "wait 3.25", "shoot -0.13 0.99", "wait 7"}},
    {21,
     {"shoot -0.13 0.99", "wait 3", "shoot -0.38 0.92", "wait 3.25", "shoot 0.00 1.00", "wait 3",
      "shoot -0.09 0.69", "wait 5.25"}},
    {22,
     {"shoot -0.26 0.97", "wait 3.25", "shoot -0.43 0.56", "wait 2.75", "shoot -0.13 0.99",
      "wait 3", "shoot 0.50 0.87", "wait 3", "shoot 0.26 0.97", "wait 3", "shoot -0.57 0.57",
      "wait 5.5"}},
    {23,
     {"shoot 0.00 1.00", "wait 3.25", "shoot 0.00 1.00", "wait 3", "shoot 0.13 0.99", "wait 3",
      "shoot -0.13 0.99", "wait 2.25", "shoot -0.13 0.99", "wait 6.75"}},
    {24,
     {"shoot 0.10 0.79", "wait 2.75", "shoot 0.00 0.90", "wait 2.25", "shoot -0.23 0.87",
      "wait 2.25", "shoot 0.13 0.99", "wait 2.75", "shoot 0.00 1.00", "wait 2.75",
      "shoot -0.13 0.99", "wait 3.25", "shoot -0.38 0.92", "wait 7.75"}},
    {25,
     {"shoot 0.13 0.99", "wait 3", "shoot -0.13 0.99", "wait 3", "shoot 0.13 0.99", "wait 3.25",
      "shoot 0.38 0.92", "wait 3", "shoot -0.26 0.97", "wait 4.5"}},
    {26,
     {"shoot 0.13 0.99", "wait 3", "shoot -0.13 0.99", "wait 3", "shoot -0.12 0.89", "wait 3",
      "shoot 0.00 1.00", "wait 3", "shoot -0.38 0.92", "wait 3.25", "shoot 0.38 0.92", "wait 5"}},
    {27,
     {"shoot 0.26 0.97", "wait 3.25", "shoot -0.13 0.99", "wait 2.75", "shoot 0.38 0.92",
      "wait 3.25", "shoot 0.13 0.99", "wait 6.25"}},
    {28,
     {"shoot -0.13 0.99", "wait 3.25", "shoot -0.13 0.99", "wait 3", "shoot -0.13 0.99",
      "wait 6.25"}},
    {29,
     {"shoot -0.12 0.89", "wait 2.5", "shoot 0.00 1.00", "wait 2.75", "shoot 0.12 0.89",
      "wait 2.75", "shoot 0.00 1.00", "wait 3", "shoot -0.13 0.99", "wait 3", "shoot 0.13 0.99",
      "wait 5.5"}},
    {30,
     {"shoot -0.26 0.97", "wait 3.25", "shoot -0.45 0.78", "wait 2.75", "shoot 0.00 1.00",
      "wait 2.5", "shoot 0.12 0.89", "wait 2.5", "shoot 0.10 0.79", "wait 3", "shoot 0.13 0.99",
      "wait 3.25", "shoot 0.34 0.83", "wait 7.75"}},
    {31,
     {"shoot 0.13 0.99", "wait 3", "shoot 0.26 0.97", "wait 3.25", "shoot 0.13 0.99", "wait 3",
      "shoot -0.26 0.97", "wait 4.75"}},
    {32,
     {"shoot -0.13 0.99", "wait 2.75", "shoot 0.13 0.99", "wait 3.75", "shoot -0.55 0.71", "wait 3",
      "shoot 0.00 1.00", "wait 3.25", "shoot -0.34 0.83", "wait 6"}},
    {33,
     {"shoot 0.00 1.00", "wait 3.25", "shoot 0.00 1.00", "wait 3.25", "shoot 0.00 1.00", "wait 3",
      "shoot -0.26 0.97", "wait 3.25", "shoot 0.00 1.00", "wait 6.5"}},
    {34,
     {"shoot 0.00 1.00", "wait 3.25", "shoot 0.00 1.00", "wait 2.75", "shoot -0.26 0.97",
      "wait 3.25", "shoot -0.13 0.99", "wait 6.25"}},
    {35,
     {"shoot 0.10 0.79", "wait 2.75", "shoot -0.13 0.99", "wait 2.75", "shoot 0.23 0.87",
      "wait 2.25", "shoot -0.13 0.99", "wait 2.5", "shoot 0.13 0.99", "wait 3", "shoot 0.55 0.71",
      "wait 3.25", "shoot 0.12 0.89", "wait 3.25", "shoot -0.34 0.83", "wait 6.25"}},
    {36,
     {"shoot -0.12 0.89", "wait 3", "shoot -0.34 0.83", "wait 3", "shoot 0.50 0.87", "wait 3",
      "shoot -0.13 0.99", "wait 3", "shoot 0.13 0.99", "wait 3", "shoot 0.13 0.99", "wait 3.25",
      "shoot -0.27 0.65", "wait 6"}},
    {37,
     {"shoot -0.12 0.89", "wait 3", "shoot -0.26 0.97", "wait 3", "shoot 0.00 1.00", "wait 3.25",
      "shoot -0.26 0.97", "wait 2.75", "shoot 0.50 0.87", "wait 5.25"}},
    {38,
     {"shoot 0.12 0.89", "wait 3", "shoot 0.00 1.00", "wait 2.75", "shoot -0.38 0.92", "wait 3.25",
      "shoot 0.00 1.00", "wait 3", "shoot 0.38 0.92", "wait 3.25", "shoot 0.38 0.92", "wait 3",
      "shoot 0.26 0.97", "wait 7.25"}},
    {39,
     {"shoot 0.26 0.97", "wait 3.25", "shoot 0.38 0.92", "wait 3", "shoot 0.00 0.90", "wait 2",
      "shoot -0.26 0.97", "wait 3", "shoot 0.26 0.97", "wait 2.75", "shoot -0.13 0.99", "wait 3.5",
      "shoot 0.13 0.99", "wait 6.75"}},
    {40,
     {"shoot -0.26 0.97", "wait 3.25", "shoot 0.13 0.99", "wait 3", "shoot 0.09 0.69", "wait 2.75",
      "shoot 0.00 1.00", "wait 3", "shoot 0.00 1.00", "wait 2.5", "shoot 0.13 0.99", "wait 2.75",
      "shoot -0.12 0.89", "wait 2.75", "shoot 0.00 1.00", "wait 3.25", "shoot 0.00 1.00",
      "wait 5.5"}},
};

class LevelScripts : public ::testing::TestWithParam<LevelScript> {};

TEST_P(LevelScripts, WinsFromAFreshStart) {
    const LevelScript& s = GetParam();
    TempDir dir;
    {  // a player whose progress stands at this level
        Game setup(dir.path());
        Helper::CurrentLevel = s.level;
        Helper::CurrentLevelNumber = s.level;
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
            Helper::CurrentLevel = GetParam().level;
            Helper::CurrentLevelNumber = GetParam().level;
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
    EXPECT_EQ(static_cast<int>(std::size(kScripts)), Resources::CountFolder("Levels"));
}

}  // namespace
