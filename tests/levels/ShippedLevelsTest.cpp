/*
 * Runs the level files found under the assets' Levels folder through the level checker, then goes
 * over them again to count what they hold. The first test gathers the messages for the whole
 * folder and reports each as its own failure, so one run shows the full list. The second is handed
 * each level's root object in a callback and adds to a tally shared by the levels, beside two
 * counters that start afresh per level. The tally is judged only after the last file.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/physics/PhysicsComponents.h"
#include "game/core/Tags.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/BaseObstacles.h"
#include "game/gameplay/BoostPad.h"
#include "game/gameplay/Bumper.h"
#include "game/gameplay/Cube.h"
#include "game/gameplay/Diamond.h"
#include "game/gameplay/Ferry.h"
#include "game/gameplay/Jumper.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/ObstacleMove.h"
#include "game/gameplay/Rotation.h"
#include "game/levels/Assets.h"
#include "game/levels/LevelRules.h"

using namespace wm;

namespace {

TEST(ShippedLevels, EveryLevelLoadsAndKeepsTheRules) {
    std::vector<LevelError> errors;
    auto files = LevelFilesIn(AssetsDir() / "Levels", errors);
    // Without this floor an empty or misplaced folder would pass with nothing checked.
    EXPECT_GE(files.size(), 12u);
    for (auto& f : files) {
        auto e = CheckLevel(f);
        errors.insert(errors.end(), e.begin(), e.end());
    }
    for (auto& e : errors) ADD_FAILURE() << e.Text();
}

// What the levels hold, counted over all of them, and per level the animals and obstacles.
TEST(ShippedLevels, TogetherTheyUseEveryKindOfObstacleAnimalsWaterAndBlocks) {
    std::vector<LevelError> errors;
    std::map<std::string, int> uses;
    for (auto& f : LevelFilesIn(AssetsDir() / "Levels", errors)) {
        CheckLevelFile(f, [&](GameObject& root, std::vector<LevelError>&) {
            int animals = 0, obstacles = 0;
            for (auto* a : root.GetComponentsInChildren<AnimalsController>(true)) {
                ++uses[a->_Walk ? "walking animal" : "standing animal"];
                ++animals;
            }
            // Only kinds passed with true use up the level's allowance of 2 to 10 obstacles. A
            // roller carrying both Obstacle and ObstacleMove must count once, so movers pass
            // false.
            auto count = [&](const char* what, size_t n, bool obstacle) {
                uses[what] += static_cast<int>(n);
                if (obstacle) obstacles += static_cast<int>(n);
            };
            auto breakables = root.GetComponentsInChildren<BaseObstacles>(true);
            auto diamonds = root.GetComponentsInChildren<Diamond>(true);
            // Relies on each Diamond also being found as a BaseObstacles: 5 found with 2 diamonds
            // gives 3 breakables. Otherwise the unsigned difference could wrap.
            count("breakable", breakables.size() - diamonds.size(), true);
            count("diamond", diamonds.size(), true);
            count("lethal", root.GetComponentsInChildren<Obstacle>(true).size(), true);
            count("block", root.GetComponentsInChildren<Cube>(true).size(), false);
            count("mover", root.GetComponentsInChildren<ObstacleMove>(true).size(), false);
            count("spinner", root.GetComponentsInChildren<Rotation>(true).size(), false);
            count("scroller", root.GetComponentsInChildren<Jumper>(true).size(), false);
            count("ferry", root.GetComponentsInChildren<Ferry>(true).size(), false);
            count("bumper", root.GetComponentsInChildren<Bumper>(true).size(), false);
            count("boost pad", root.GetComponentsInChildren<BoostPad>(true).size(), false);
            for (auto* c : root.GetComponentsInChildren<Collider>(true))
                if (c->CompareTag(tags::Water) && !c->isTrigger) ++uses["water"];
            EXPECT_GE(animals, 3) << f;
            EXPECT_LE(animals, 8) << f;
            EXPECT_GE(obstacles, 2) << f;
            EXPECT_LE(obstacles, 10) << f;
        });
    }
    // A kind never met reads as 0 through operator[] and fails by name; the strings must match the
    // keys used above.
    for (const char* kind :
         {"walking animal", "standing animal", "breakable", "diamond", "lethal", "block", "mover",
          "spinner", "scroller", "water", "ferry", "bumper", "boost pad"})
        EXPECT_GT(uses[kind], 0) << kind;
}

}  // namespace
