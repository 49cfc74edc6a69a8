// How levels open: the first animal ahead of the ball, its kind and where it stands, drawn per
// level and per attempt, and the same again for the same seed.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>

#include "game/core/Progress.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/Skins.h"
#include "game/levels/Assets.h"
#include "tests/support/Harness.h"

using namespace wm;
using wm::test::Game;
using wm::test::TempDir;

namespace {

struct Seen {
    std::string kind;
    Vec3 at;
    bool walks = false;
    std::string Text() const {
        return fmt::format("{} at ({:.1f}, {:.1f}){}", kind, at.x, at.z, walks ? " walking" : "");
    }
    bool operator<(const Seen& o) const { return Text() < o.Text(); }
};

// The animal nearest ahead of the ball once the level has started.
Seen FirstAnimal() {
    Seen best;
    float nearest = 1e9f;
    GameObject* level = GameManager::I ? GameManager::I->placedLevel.Get() : nullptr;
    if (!level) return best;
    for (auto* a : level->GetComponentsInChildren<AnimalsController>()) {
        Vec3 p = a->transform().position();
        if (p.z <= 0 || p.z >= nearest || !a->_Animator) continue;
        nearest = p.z;
        best = {std::string(Name(a->_Animator->AnimalEnum)), p, a->_Walk};
    }
    return best;
}

Seen OpeningOf(int level, uint64_t seed) {
    TempDir dir;
    {
        Game setup(dir.path());
        progress::GoToLevel(level);
    }
    Game g(dir.path(), seed);
    g.Frames(2);
    return FirstAnimal();
}

TEST(Opening, DiffersFromLevelToLevelAndFromTryToTryAndRepeatsForASeed) {
    // One seed, as the tools and tests run: the levels still open differently.
    std::set<std::string> kinds;
    std::set<Seen> levels;
    for (int level = 1; level <= 10; ++level) {
        Seen s = OpeningOf(level, 1);
        kinds.insert(s.kind);
        levels.insert(s);
    }
    EXPECT_GE(kinds.size(), 2u);
    EXPECT_EQ(levels.size(), 10u);

    // One level, several tries: its first animal does not stand in one place.
    std::set<std::string> places;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        Seen s = OpeningOf(1, seed);
        places.insert(fmt::format("({:.1f}, {:.1f}){}", s.at.x, s.at.z, s.walks ? "w" : ""));
    }
    EXPECT_GE(places.size(), 3u);

    // The same seed, the same opening.
    EXPECT_EQ(OpeningOf(7, 5).Text(), OpeningOf(7, 5).Text());
}

// A small level: straight track, the first animal a metre left of the middle, and a crate
// `crateAt` (or none).
std::string OpeningLevel(const char* crateAt) {
    std::string crate = crateAt
                            ? fmt::format(R"({{"name": "Crate", "shape": "box", "position": {}, )"
                                          R"("collider": {{"kind": "box", "trigger": true}}}},)",
                                          crateAt)
                            : "";
    return fmt::format(R"({{"objects": [
      {{"name": "Way", "position": [0, -0.5, 10], "size": [6, 1, 28], "collider": "box"}},
      {{"name": "Rail", "position": [0, 0.4, -3.6], "size": [6, 0.8, 0.3], "collider": "box"}},
      {{"name": "Water", "tag": "Water", "position": [0, -2, 10], "size": [60, 1, 80],
       "collider": "box"}},
      {crate}
      {{"name": "Spot", "position": [-1, 0, 8],
       "behaviours": [{{"type": "AnimalsController", "_Animator": "Model"}}],
       "children": [{{"name": "Model", "behaviours": [{{"type": "Animal"}}]}}]}},
      {{"name": "ParadeGround", "model": "ParadeGround", "position": [0, -0.1, 30]}},
      {{"name": "LevelManager", "behaviours": [{{"type": "LevelManager",
                                                 "LastPlace": "/ParadeGround"}}]}}]}})",
                       fmt::arg("crate", crate));
}

// Where the opening animal stood over 30 tries of the small level.
std::set<std::string> PlacesOf(const std::string& text) {
    TempDir data, assets;
    std::filesystem::create_directories(assets.path() / "Levels");
    std::ofstream(assets.path() / "Levels" / "Level 1.json") << text;
    const std::filesystem::path old(AssetsDir().native());  // a copy: the folder changes below
    SetAssetsDir(assets.path());
    std::set<std::string> places;
    Game g(data.path());
    for (int attempt = 0; attempt < 30; ++attempt) {  // restarts, each placing the level anew
        g.Do("key space");
        g.Frames(2);
        Seen s = FirstAnimal();
        places.insert(fmt::format("({:.0f}, {:.0f}){}", s.at.x, s.at.z, s.walks ? "w" : ""));
    }
    SetAssetsDir(old);
    return places;
}

TEST(Opening, TakesOnlyPlacesOnItsOwnPieceClearOfEverythingElse) {
    // Free all round: its own place, the mirrored one, both further on, and the walk across.
    EXPECT_EQ(PlacesOf(OpeningLevel(nullptr)),
              (std::set<std::string>{"(-1, 8)", "(1, 8)", "(-1, 11)", "(1, 11)", "(-1, 8)w"}));
    // A crate on the mirrored place: only further on, on its own side.
    EXPECT_EQ(PlacesOf(OpeningLevel("[1, 0.5, 8.5]")),
              (std::set<std::string>{"(-1, 8)", "(-1, 11)"}));
}

}  // namespace
