// The ball controller and the power control, driven through the pointer as a player would.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/graphics/SceneComponents.h"
#include "engine/ui/Ui.h"
#include "game/core/UIManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PowerUiController.h"
#include "tests/gameplay/PlayFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

::testing::AssertionResult Near(Vec3 a, Vec3 b, float eps) {
    if ((a - b).magnitude() <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST(Shot, PressAimsInSlowMotionAndReleaseFires) {
    Play p({});
    EXPECT_TRUE(p.HintShown());  // shown at the ball as soon as the panel is
    EXPECT_FALSE(p.CircleShown());
    EXPECT_FALSE(p.RingShown());
    EXPECT_TRUE(p.g.ScreenShown("HomePanel"));

    // The ring sits on the ball, clear of the home screen's buttons.
    Vec2 c = RingCentre();
    EXPECT_NEAR(c.x, 360.f, 2.f);
    EXPECT_NEAR(c.y, 980.f, 15.f);
    Vec3 ball = Camera::main()->WorldToScreenPoint(PlayerController::I->transform().position());
    EXPECT_NEAR(ball.x, c.x, 1.f);
    EXPECT_NEAR(ball.y, c.y, 1.f);

    // The first drag on the ring, pressed on the ball with the home screen up.
    p.g.Do(At("press", {}));
    EXPECT_FLOAT_EQ(p.g.engine().timeScale, 0.3f);
    EXPECT_TRUE(PlayerController::I->FirstTime);
    EXPECT_FALSE(p.g.ScreenShown("HomePanel"));  // the first press starts the level
    EXPECT_TRUE(p.g.ScreenShown("GamePlayPanel"));
    EXPECT_TRUE(p.RingShown());
    EXPECT_TRUE(p.CircleShown());
    EXPECT_FALSE(p.HintShown());

    p.g.Do(At("drag", {0, 100}));
    p.g.Do(At("drag", {0, 200}));
    p.g.Do(At("release", {0, 200}));
    EXPECT_FLOAT_EQ(p.g.engine().timeScale, 1.f);
    EXPECT_FALSE(p.RingShown());
    EXPECT_FALSE(p.CircleShown());
    // 200 units below a 150-unit ring: clamped to a full pull straight down, so full force
    // straight down the track.
    EXPECT_FLOAT_EQ(PlayerController::I->_Force, 10.f);
    EXPECT_GT(p.BallBody().velocity().z, 9.f);

    // A later press does not start the level again.
    UIManager::I->HomePanel->SetActive(true);
    p.g.Do(At("press", {}));
    p.g.Do(At("release", {}));
    EXPECT_TRUE(p.g.ScreenShown("HomePanel"));
}

TEST(Shot, HintReturnsEightSecondsAfterTheLatestShot) {
    Play p({});
    p.StartLevel();
    p.g.Do("shoot 0 0.5");
    float first = p.Now();
    EXPECT_FALSE(p.HintShown());
    p.WaitUntilTime(first + 4.f);
    p.g.Do("shoot 0 0.3");  // cancels the first timer, starts its own
    float second = p.Now();
    p.WaitUntilTime(first + 8.2f);
    EXPECT_FALSE(p.HintShown());
    p.WaitUntilTime(second + 7.9f);
    EXPECT_FALSE(p.HintShown());
    p.WaitUntilTime(second + 8.1f);
    EXPECT_TRUE(p.HintShown());
    EXPECT_FALSE(p.CircleShown());
}

TEST(Shot, ReleaseAtTheCentreFiresNothingButRestoresTimeAndBringsTheHintBack) {
    Play p({});
    p.StartLevel();
    Vec3 before = PlayerController::I->transform().position();
    p.g.Do("shoot 0 0");
    float shot = p.Now();
    EXPECT_FLOAT_EQ(PlayerController::I->_Force, 0.f);
    EXPECT_FLOAT_EQ(p.g.engine().timeScale, 1.f);
    EXPECT_FALSE(p.CircleShown());
    p.g.Frames(30);
    EXPECT_TRUE(Near(PlayerController::I->transform().position(), before, 0.01f));
    p.WaitUntilTime(shot + 8.1f);
    EXPECT_TRUE(p.HintShown());
}

TEST(Shot, ImpulseIsOppositeToTheDragWithLengthSquaredTimesMaxForce) {
    struct Case {
        float dx, dy;  // drag in ring radii, dy down the screen
        Vec3 impulse;
    } cases[] = {
        {0, 1, {0, 0, 10}},         // pull down: forward
        {0, 0.5f, {0, 0, 2.5f}},    // half the pull, a quarter of the impulse
        {-1, 0, {10, 0, 0}},        // pull left: to the right
        {0, 3, {0, 0, 10}},         // beyond the ring: exactly _MaxForce
        {0.6f, 0.8f, {-6, 0, 8}},   // pull right and down: forward and to the left
        {-3, -4, {6, 0, -8}},       // far up-left, clamped to length 1
        {0, -0.2f, {0, 0, -0.4f}},  // a short pull up rolls the ball back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.dx << ", " << c.dy);
        Play p({});
        p.StartLevel();
        p.g.Do("shoot " + std::to_string(c.dx) + " " + std::to_string(c.dy));
        PlayerController& pc = *PlayerController::I;
        EXPECT_TRUE(Near(pc._Direction * pc._Force, c.impulse, 1e-4f));
        EXPECT_LE(pc._Force, pc._MaxForce);
        EXPECT_EQ(pc._Direction.y, 0.f);
        // Mass 1: the body's velocity is the impulse, less one frame of drag and friction.
        EXPECT_TRUE(Near(p.BallBody().velocity() * Vec3{1, 0, 1}, c.impulse,
                         0.05f + 0.03f * c.impulse.magnitude()));
    }
}

TEST(Shot, PressWhileRollingKeepsVelocityStopsSpinAndAddsTheNextImpulse) {
    Play p({});
    p.StartLevel();
    p.g.Do("shoot 0 1");
    p.g.Frames(30);
    Vec3 v = p.BallBody().velocity();
    ASSERT_GT(v.z, 5.f);
    float spin = p.BallBody().angularVelocity().magnitude();
    ASSERT_GT(spin, 5.f);     // rolling
    p.g.Do(At("press", {}));  // the ring keeps to the rolling ball
    // Stopped at the press; held, it glides on without turning.
    EXPECT_LT(p.BallBody().angularVelocity().magnitude(), spin * 0.01f);
    EXPECT_GT(p.BallBody().velocity().z, v.z - 0.3f);  // slowed clock, same motion
    float zBefore = p.BallBody().velocity().z;
    p.g.Do(At("drag", {0, -150}));  // a full pull up: backwards
    p.g.Do(At("release", {0, -150}));
    EXPECT_NEAR(p.BallBody().velocity().z, zBefore - 10.f, 0.5f);
}

TEST(Shot, ArrowMirrorsTheKnobOneEventBehindWithinReach) {
    Play p({});
    p.StartLevel();
    auto* power = p.g.engine().FindObjectOfType<PowerUiController>();
    ASSERT_TRUE(power);
    Transform& arrow = power->ArrowImage->transform();
    auto knob = [&] { return power->handle->localPosition(); };
    auto turned = [&] {
        // The arrow's picture points up at rest; turned, it points away from the knob it
        // mirrors, so outwards from the ring's centre.
        Vec3 up = arrow.rotation() * Vec3::up();
        return Near(up, arrow.localPosition().normalized(), 1e-3f);
    };
    // Offsets from the ring's centre (radius 150), y down.
    p.g.Do(At("press", {70, 35}));                        // a press off-centre gives input at once
    EXPECT_TRUE(Near(arrow.localPosition(), {}, 1e-4f));  // the knob was still centred
    EXPECT_TRUE(Near(knob(), {70, -35, 0}, 1e-3f));
    p.g.Do(At("drag", {0, 100}));
    EXPECT_TRUE(Near(arrow.localPosition(), {-70, 35, 0}, 1e-3f));  // mirror of the old knob
    EXPECT_TRUE(turned());
    p.g.Do(At("drag", {0, 500}));  // far beyond the ring: the knob stops at the rim
    EXPECT_TRUE(Near(arrow.localPosition(), {0, 100, 0}, 1e-3f));
    EXPECT_TRUE(Near(knob(), {0, -150, 0}, 1e-3f));
    p.g.Do(At("drag", {1, 500}));
    EXPECT_NEAR(arrow.localPosition().magnitude(), 120.f, 1e-3f);  // 150 clamped to 120
    EXPECT_TRUE(turned());
    // The release hands over the direction before the input is reset.
    p.g.Do(At("release", {1, 500}));
    EXPECT_NEAR(PlayerController::I->_Force, 10.f, 1e-4f);
    EXPECT_TRUE(Near(knob(), {}, 1e-4f));
}

}  // namespace
