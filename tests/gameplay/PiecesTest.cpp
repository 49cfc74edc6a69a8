// Track pieces that move the ball, built from level files as the game builds its levels: a
// boost pad, a bumper cushion and a ferry across a gap.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/Ui.h"
#include "game/gameplay/AimPreview.h"
#include "game/gameplay/BoostPad.h"
#include "game/gameplay/Bumper.h"
#include "game/gameplay/Ferry.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PowerUiController.h"
#include "game/levels/LevelLoader.h"
#include "game/scene/MainScene.h"
#include "tests/support/Harness.h"

using namespace wm;
using wm::test::Game;
using wm::test::TempDir;

namespace {

// The level file's objects after the common ones: water under everything and a rail behind
// the start, and the way as track pieces from z0 to z1 (6 m wide unless given).
std::string Level(const std::string& way, const std::string& pieces) {
    return fmt::format(R"({{"setting": "beach", "objects": [
      {{"name": "Water", "tag": "Water", "model": "Water", "size": [60, 1, 120],
       "position": [0, -0.6, 30], "collider": {{"kind": "box", "size": [60, 1, 120],
                                               "center": [0, -0.8, 0]}}}},
      {{"name": "Rail", "model": "Rail", "size": [6, 0.8, 0.3], "position": [0, 0, -3.6],
       "collider": "box"}},
      {way}, {pieces}]}})",
                       fmt::arg("way", way), fmt::arg("pieces", pieces));
}

std::string Way(float z0, float z1, float width = 6) {
    return fmt::format(R"({{"model": "Track", "size": [{w}, 1, {l}], "position": [0, -0.5, {c}],
                           "collider": "box"}})",
                       fmt::arg("w", width), fmt::arg("l", z1 - z0), fmt::arg("c", (z0 + z1) / 2));
}

// A game playing the level text as its level 1.
class Played {
  public:
    explicit Played(const std::string& text) : g(dir.path()) {
        std::vector<LevelError> errors;
        auto level = ParseLevel(text, "Level 1.json", errors);
        for (auto& e : errors) ADD_FAILURE() << e.Text();
        Engine& e = g.engine();
        e.templates().RegisterResourceFolder(
            "Levels", [] { return 1; },
            [level](const std::string& name) -> std::optional<PrefabFactory> {
                if (name != "Level 1" || !level) return std::nullopt;
                return PrefabFactory([level](Scene& s, Transform* parent) {
                    std::vector<LevelError> errs;
                    GameObject* root = BuildLevel(*level, s, parent, errs);
                    for (auto& err : errs) ADD_FAILURE() << err.Text();
                    return root;
                });
            });
        e.LoadScene(kMainSceneName);
        g.Frames(2);
        g.Do("tap StartButton");
        g.Frames(2);
    }
    template <class T>
    T* Find() {
        return g.engine().FindObjectOfType<T>();
    }
    Vec3 Ball() { return PlayerController::I->transform().position(); }
    Vec3 Velocity() { return PlayerController::I->_Rb->velocity(); }
    void Place(Vec3 at) {
        PlayerController::I->transform().SetPosition(at);
        PlayerController::I->_Rb->SetVelocity({});
        g.Frames(2);
    }
    // Runs frames (up to `seconds`) until `done`; true when it held.
    template <class F>
    bool Until(F done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
            if (done()) return true;
            g.Frames(1);
        }
        return done();
    }
    bool Lost() { return GameManager::I->IsGameOver; }

    TempDir dir;
    Game g;
};

// ---- boost pad

// A pad 2.4 m long across the way at z = 10, then 3.5 m of water: more than a full shot
// crosses.
std::string BoostLevel() {
    return Level(Way(-4, 14) + ", " + Way(17.5f, 60),
                 R"({"name": "Boost", "model": "BoostPad", "size": [5.4, 0.04, 2.4],
                     "position": [0, 0.02, 10],
                     "collider": {"kind": "box", "size": [5.4, 1, 2.4], "center": [0, 0.5, 0],
                                  "trigger": true},
                     "behaviours": [{"type": "BoostPad", "_Speed": 14}]})");
}

TEST(BoostPad, PushesTheBallPastAFullShotAlongItsArrowsKeepingItsDrift) {
    struct Case {
        const char* name;
        float dx, dy;  // the shot, ring radii
    } cases[] = {{"Straight", 0, 0.85f}, {"Angled", -0.2f, 0.85f}, {"Full", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played p(BoostLevel());
        p.g.Do(fmt::format("shoot {} {}", c.dx, c.dy));
        auto* pad = p.Find<BoostPad>();
        Vec3 before;
        ASSERT_TRUE(p.Until(
            [&] {
                if (pad->pushes() == 0) before = p.Velocity();
                return pad->pushes() > 0;
            },
            3.f));
        Vec3 after = p.Velocity();
        EXPECT_NEAR(after.z, 14.f, 0.3f);  // past a full shot's 10 m/s
        EXPECT_NEAR(after.x, before.x, 0.3f);
        // Over the gap no shot crosses, and on along the way.
        p.g.Do("wait 6");
        EXPECT_FALSE(p.Lost());
        EXPECT_GT(p.Ball().z, 18.f);
    }
}

TEST(BoostPad, ABallRestingOnItIsPushedOnlyWhenShotOnAlongItsArrows) {
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "back");
        Played p(BoostLevel());
        p.Place({0, 0.5f, 10});
        p.g.Frames(30);
        EXPECT_EQ(p.Find<BoostPad>()->pushes(), 0);  // resting there, it is left alone
        p.g.Do(forward ? "shoot 0 0.3" : "shoot 0 -0.4");
        p.g.Frames(5);
        EXPECT_EQ(p.Find<BoostPad>()->pushes(), forward ? 1 : 0);
        if (forward) {
            EXPECT_GT(p.Velocity().z, 13.f);
        }
    }
}

// ---- bumper

// Cushions along both edges of the way from z = -3 to 20, water beyond them.
std::string BumperLevel() {
    std::string cushions;
    for (float x : {-2.7f, 2.7f})
        cushions += fmt::format(R"({{"name": "Bumper", "model": "Bumper", "size": [23, 0.6, 0.5],
                                     "position": [{}, 0, 8.5], "rotation": [0, -90, 0],
                                     "collider": {{"kind": "box", "bounciness": 1}},
                                     "behaviours": [{{"type": "Bumper", "_Swell": "Cushion"}}]}},)",
                                x);
    cushions.pop_back();
    return Level(Way(-4, 40), cushions);
}

TEST(Bumper, BouncesTheBallBackOntoTheTrack) {
    struct Case {
        const char* name;
        float dx, dy;  // a drag to the right sends the ball left, at the cushion
    } cases[] = {{"Glancing", 0.5f, 0.87f}, {"Hard", 0.85f, 0.45f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played p(BumperLevel());
        Bumper* left = nullptr;
        for (auto* b : p.g.engine().FindObjectsOfType<Bumper>())
            if (b->transform().position().x < 0) left = b;
        ASSERT_TRUE(left);
        p.g.Do(fmt::format("shoot {} {}", c.dx, c.dy));
        float in = 0, swell = 1;
        ASSERT_TRUE(p.Until(
            [&] {
                if (left->hits() == 0) in = p.Velocity().x;
                return left->hits() > 0;
            },
            3.f));
        // Back at nearly the speed it came in with (physics alone would give half of it).
        EXPECT_GT(p.Velocity().x, -in * 0.85f);
        for (int i = 0; i < 6; ++i, p.g.Frames(1))
            swell = std::max(swell, left->_Swell->localScale().x);
        EXPECT_GT(swell, 1.1f);
        p.g.Do("wait 6");
        EXPECT_FALSE(p.Lost());
        EXPECT_LT(std::fabs(p.Ball().x), 3.f);
    }
}

TEST(Bumper, KicksASlowBallClear) {
    Played p(BumperLevel());
    p.Place({-1.8f, 0.5f, 8});
    p.g.Do("shoot 0.3 0");  // a gentle push left, into the cushion
    auto hit = [&] {
        for (auto* b : p.g.engine().FindObjectsOfType<Bumper>())
            if (b->hits() > 0) return b;
        return static_cast<Bumper*>(nullptr);
    };
    ASSERT_TRUE(p.Until([&] { return hit() != nullptr; }, 2.f));
    EXPECT_GE(p.Velocity().x, hit()->_Kick - 0.2f);
}

// ---- ferry

// 8 m of water from z = 14; a ferry 4 m long docked at the near bank, to cross 4 m.
std::string FerryLevel() {
    return Level(Way(-4, 14) + ", " + Way(22, 60), R"({"name": "Ferry", "model": "FerryDeck",
      "size": [4.6, 0.4, 4], "position": [0, 0, 16],
      "collider": {"kind": "box", "size": [4.6, 0.4, 4], "center": [0, -0.2, 0]},
      "behaviours": [{"type": "Ferry", "_Point1": "Dock1", "_Point2": "Dock2", "_Speed": 3,
                      "_Gate1": "Gate1", "_Gate2": "Gate2"}],
      "children": [
        {"name": "Rail1", "position": [-2.2, 0.4, 0], "collider": {"kind": "box", "size": [0.2, 0.8, 4]}},
        {"name": "Rail2", "position": [2.2, 0.4, 0], "collider": {"kind": "box", "size": [0.2, 0.8, 4]}},
        {"name": "Gate1", "model": "FerryGate", "size": [4.2, 0.7, 0.15], "position": [0, 0, -1.925],
         "collider": "box"},
        {"name": "Gate2", "model": "FerryGate", "size": [4.2, 0.7, 0.15], "position": [0, 0, 1.925],
         "collider": "box"},
        {"name": "Dock1"}, {"name": "Dock2", "position": [0, 0, 4]}]})");
}

TEST(Ferry, WaitsForTheBallCarriesItOverAndLetsItOff) {
    Played p(FerryLevel());
    auto* ferry = p.Find<Ferry>();
    ASSERT_TRUE(ferry);
    p.g.Do("wait 4");
    EXPECT_EQ(ferry->dock(), 1);  // no ball, no crossing
    EXPECT_FALSE(ferry->moving());

    // From 8 m before the bank a full shot would roll on into the water: the far gate stands.
    p.Place({0, 0.5f, 6});
    p.g.Do("shoot 0 1");
    ASSERT_TRUE(p.Until([&] { return ferry->moving(); }, 5.f));
    EXPECT_FALSE(p.Lost());
    float deckStart = ferry->transform().position().z, ballStart = p.Ball().z;
    ASSERT_TRUE(p.Until([&] { return !ferry->moving(); }, 5.f));
    EXPECT_EQ(ferry->dock(), 2);
    // It rode along: it moved as far as the deck did and is still on it.
    EXPECT_NEAR(p.Ball().z - ballStart, ferry->transform().position().z - deckStart, 0.15f);
    EXPECT_NEAR(ferry->transform().position().z, 20.f, 0.01f);
    EXPECT_EQ(Ferry::Carrier(p.Ball()), ferry);

    // It stays with the ball on board until the player shoots it off onto the far bank.
    p.g.Do("wait 3");
    EXPECT_EQ(ferry->dock(), 2);
    EXPECT_FALSE(ferry->moving());
    p.g.Do("shoot 0 1");
    p.g.Do("wait 4");
    EXPECT_FALSE(p.Lost());
    EXPECT_GT(p.Ball().z, 24.f);
    EXPECT_EQ(ferry->dock(), 2);
}

TEST(Ferry, ABallShotOnBoardWhileItCrossesStaysOnBoard) {
    Played p(FerryLevel());
    auto* ferry = p.Find<Ferry>();
    p.Place({0, 0.5f, 16});  // on the deck
    ASSERT_TRUE(p.Until([&] { return ferry->moving(); }, 4.f));
    p.g.Frames(20);
    for (const char* shot : {"shoot 0 1", "shoot 0 -1", "shoot 0.9 0.2"}) {
        p.g.Do(shot);
        p.g.Frames(40);
        EXPECT_EQ(Ferry::Carrier(p.Ball()), ferry) << shot;
    }
    ASSERT_TRUE(p.Until([&] { return !ferry->moving(); }, 5.f));
    p.g.Do("wait 2");
    EXPECT_FALSE(p.Lost());
}

TEST(Ferry, TheAimPreviewStopsAtAStandingGate) {
    Played p(FerryLevel());
    p.Place({0, 0.5f, 10});
    auto* power = p.Find<PowerUiController>();
    auto* preview = p.Find<AimPreview>();
    ASSERT_TRUE(power && preview);
    Vec2 at = CanvasToTopLeft(power->background->WorldCenter());
    float r = power->background->rect().width * 0.5f;
    p.g.Do(fmt::format("press {} {}", at.x, at.y));
    p.g.Do(fmt::format("drag {} {}", at.x, at.y + r));
    p.g.Frames(1);
    EXPECT_FALSE(preview->falls());
    EXPECT_NEAR(preview->restingPlace().z, 16.f + 2.f - 0.15f - 0.5f, 0.1f);
    Vec3 rest = preview->restingPlace();
    p.g.Do(fmt::format("release {} {}", at.x, at.y + r));
    p.g.Do("wait 1.3");  // rolled there, and the ferry not yet away
    EXPECT_FALSE(p.Lost());
    EXPECT_NEAR(p.Ball().z, rest.z, 0.3f);
}

}  // namespace
