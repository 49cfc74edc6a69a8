// Controls that forgive a finger: shots that never stack past a full one, a tap on the ball that
// does nothing while a short pull still rolls, a press on a rolling ball that costs it no speed,
// and shots whose length grows with the pull rather than with its square.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/Ui.h"
#include "game/gameplay/BallRoll.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PowerUiController.h"
#include "tests/gameplay/PlayFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

LevelSpec Long() {
    LevelSpec l;
    l.trackEnd = 120.f;
    return l;
}

Vec3 BallAt() { return PlayerController::I->transform().position(); }

// Plays until the ball rests (or `seconds` pass); the metres it moved from `from`.
float RollsFrom(Play& p, Vec3 from, float seconds = 6.f) {
    p.RunUntil([&] { return GroundSpeed(p.BallBody().velocity()) < 0.01f; }, seconds);
    Vec3 d = BallAt() - from;
    return std::hypot(d.x, d.z);
}

TEST(Controls, StackedShotsSteerButNeverAddUpPastAFullShot) {
    const float full = 10.f;  // _MaxForce over the ball's mass
    {
        // Three full pulls three frames apart (the auditors' 8.9, 18.6, 28.2 m/s).
        Play p(Long());
        p.StartLevel();
        for (int i = 0; i < 3; ++i) {
            p.g.Do("shoot 0 1");
            EXPECT_LE(GroundSpeed(p.BallBody().velocity()), full + 1e-3f) << "shot " << i + 1;
            p.g.Frames(3);
        }
        // Fifteen plain taps on the rolling ball add nothing either.
        for (int i = 0; i < 15; ++i) {
            p.g.Do(At("press", {0, 30}));
            p.g.Do(At("release", {0, 30}));
            EXPECT_LE(GroundSpeed(p.BallBody().velocity()), full + 1e-3f) << "tap " << i + 1;
        }
    }
    {
        // A shot across a rolling ball turns it: the new way, no faster than a full shot.
        Play p(Long());
        p.StartLevel();
        p.g.Do("shoot 0 1");
        p.g.Frames(10);
        p.g.Do("shoot -1 0");  // a full pull to the left: to the right (+x)
        Vec3 v = p.BallBody().velocity();
        EXPECT_NEAR(GroundSpeed(v), full, 0.05f);
        EXPECT_GT(v.x, 6.f);
        EXPECT_GT(v.z, 4.f);
    }
    {
        // A weak shot on a rolling ball still adds what it adds, up to that speed.
        Play p(Long());
        p.StartLevel();
        p.g.Do("shoot 0 0.5");
        float before = p.BallBody().velocity().z;
        p.g.Do("shoot 0 0.5");
        EXPECT_NEAR(p.BallBody().velocity().z, before + 2.5f, 0.1f);
    }
}

TEST(Controls, ATapOnTheBallDoesNothingAndAShortPullStillRolls) {
    struct Case {
        const char* what;
        Vec2 press, release;  // canvas units from the ball's place on screen, y down
        float minMetres, maxMetres;
    } cases[] = {
        {"tap on the ball's centre", {0, 0}, {0, 0}, 0.f, 0.01f},
        {"tap a finger's error off centre", {12, -10}, {12, -10}, 0.f, 0.01f},
        {"pull just inside the dead zone", {0, 0}, {0, 18}, 0.f, 0.01f},
        // 0.15 of the ring: an impulse of 0.225, which the rest snap used to eat at once.
        {"pull just past the dead zone", {0, 0}, {0, 22.5f}, 0.25f, 0.4f},
        {"tap beside the ball", {-120, 0}, {-120, 0}, 0.f, 0.01f},
        {"tap far below the ball", {0, 140}, {0, 140}, 0.f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play p({});
        p.StartLevel();
        p.g.Frames(2);
        Vec3 from = BallAt();
        p.g.Do(At("press", c.press));
        p.g.Do(At("drag", c.release));
        p.g.Do(At("release", c.release));
        float moved = RollsFrom(p, from);
        EXPECT_GE(moved, c.minMetres);
        EXPECT_LE(moved, c.maxMetres);
    }
}

TEST(Controls, HoldingARollingBallCostsNoMoreThanRollingOn) {
    // The same full shot twice: once left alone, once held for 0.6 s of game time (2 s of real
    // time in slow motion) after 0.2 s of rolling. The held one must not be slower than the
    // rolling resistance alone makes it.
    auto speedAfter = [](bool hold) {
        Play p(Long());
        p.StartLevel();
        p.g.Do("shoot 0 1");
        float shot = p.Now();
        p.WaitUntilTime(shot + 0.2f);
        if (hold) {
            p.g.Do(At("press", {}));
            EXPECT_LT(p.BallBody().angularVelocity().magnitude(), 1e-3f);  // its spin stopped
            p.WaitUntilTime(shot + 0.8f);
            EXPECT_LT(p.BallBody().angularVelocity().magnitude(), 1e-3f);  // and stays so
            p.g.Do(At("release", {}));  // no pull: the shot adds nothing
        } else {
            p.WaitUntilTime(shot + 0.8f);
        }
        return GroundSpeed(p.BallBody().velocity());
    };
    float alone = speedAfter(false), held = speedAfter(true);
    ASSERT_GT(alone, 7.f);
    EXPECT_GE(held, alone - 0.1f);
}

TEST(Controls, ARollGrowsWithThePullNotWithItsSquare) {
    // Flat track: how far each pull straight down rolls. A finger's 0.05 short of a full pull
    // costs under two metres.
    struct Case {
        float pull, metres;
    } cases[] = {{1.f, 16.f}, {0.95f, 14.5f}, {0.8f, 9.5f}, {0.5f, 2.3f}, {0.3f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pull " << c.pull);
        Play p(Long());
        p.StartLevel();
        p.g.Frames(2);
        Vec3 from = BallAt();
        p.g.Do(fmt::format("shoot 0 {}", c.pull));
        EXPECT_NEAR(RollsFrom(p, from), c.metres, 0.06f * c.metres + 0.1f);
        // The aim preview's rule is the same.
        float v = c.pull * c.pull * 10.f;
        EXPECT_NEAR(BallRoll::RestDistance(v), c.metres, 0.06f * c.metres + 0.1f);
    }
}

}  // namespace
