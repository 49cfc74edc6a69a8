// Contact and trigger events: once per new pair, quiet when disabled, fixed order, and the
// locked world while the sink runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "tests/physics/PhysicsTestUtil.h"

namespace wm::test {
namespace {

// A 2 m trigger cube at the origin and a ball without gravity flying through it along +x.
struct TriggerScene {
    PhysicsWorld w;
    EventLog log;
    BodyId gate, ball;
    ColliderId gateCol, ballCol;

    TriggerScene() {
        gate = w.CreateBody({.type = BodyType::Static});
        gateCol = w.AddCollider(gate, {.shape = ShapeType::Box,
                                       .size = {2, 2, 2},
                                       .isTrigger = true,
                                       .tag = "Finish",
                                       .userData = 77});
        ball =
            AddBall(w, {-3, 0, 0}, 0.25f, {.velocity = {5, 0, 0}, .useGravity = false}, &ballCol);
        w.SetColliderUserData(ballCol, 5);
        log.Attach(w);
    }
};

TEST(PhysicsEvents, TriggerFiresOncePerEntryAndDoesNotCollide) {
    TriggerScene s;
    StepN(s.w, 30);  // the ball is inside from about step 18 on
    ASSERT_EQ(s.log.Count(PhysicsEventType::TriggerEnter), 1);
    const PhysicsEvent& e = s.log.events[0];
    EXPECT_EQ(e.a, s.gateCol);  // a is the trigger
    EXPECT_EQ(e.b, s.ballCol);
    EXPECT_EQ(e.bodyA, s.gate);
    EXPECT_EQ(e.bodyB, s.ball);
    EXPECT_EQ(e.userDataA, 77u);
    EXPECT_EQ(e.userDataB, 5u);
    EXPECT_EQ(s.w.GetColliderTag(e.a), "Finish");
    EXPECT_FLOAT_EQ(s.w.GetVelocity(s.ball).x, 5.f);  // overlap only: no push

    StepN(s.w, 30);  // out the far side
    EXPECT_EQ(s.log.Count(PhysicsEventType::TriggerEnter), 1);
    EXPECT_EQ(s.log.Count(PhysicsEventType::TriggerExit), 1);

    s.w.SetVelocity(s.ball, {-5, 0, 0});  // back through: a new entry
    StepN(s.w, 30);
    EXPECT_EQ(s.log.Count(PhysicsEventType::TriggerEnter), 2);
    EXPECT_EQ(s.log.Count(PhysicsEventType::ContactBegin), 0);

    StepN(s.w, 30);  // out again, then the gate turns solid and stops the ball
    s.w.SetColliderTrigger(s.gateCol, false);
    s.w.SetVelocity(s.ball, {5, 0, 0});
    StepN(s.w, 40);
    EXPECT_EQ(s.log.Count(PhysicsEventType::ContactBegin, s.gateCol), 1);
    EXPECT_NEAR(s.w.GetPosition(s.ball).x, -1.25f, 0.02f) << s.w.GetVelocity(s.ball).x;
}

TEST(PhysicsEvents, TriggerRidesOnItsMovingBodyAndSeesSleepers) {
    PhysicsWorld w;
    AddFloor(w);
    ColliderId ballCol;
    BodyId ball = AddBall(w, {0, 0.25f, 0}, 0.25f, {}, &ballCol);
    for (int i = 0; i < 400 && w.IsAwake(ball); ++i) w.Step(kDt);
    ASSERT_FALSE(w.IsAwake(ball));

    // A kinematic carrier: a solid part high above the ball and a trigger zone at its height.
    BodyId carrier = w.CreateBody({.type = BodyType::Kinematic, .position = {-5, 0.5f, 0}});
    ColliderId solid = w.AddCollider(
        carrier, {.shape = ShapeType::Box, .center = {0, 2, 0}, .size = {0.2f, 0.2f, 0.2f}});
    ColliderId zone =
        w.AddCollider(carrier, {.shape = ShapeType::Box, .size = {1, 1, 1}, .isTrigger = true});
    EventLog log;
    log.Attach(w);
    for (int f = 1; f <= 200; ++f) {
        w.MoveKinematic(carrier, {-5.f + 0.05f * float(f), 0.5f, 0}, Quat::identity());
        w.Step(kDt);
    }
    // The zone also grazes the floor: a kinematic trigger reports static colliders too.
    ASSERT_EQ(log.Count(PhysicsEventType::TriggerEnter, ballCol), 1);
    auto enter = std::find_if(log.events.begin(), log.events.end(),
                              [&](const PhysicsEvent& e) { return e.b == ballCol; });
    EXPECT_EQ(enter->a, zone);
    EXPECT_EQ(log.Count(PhysicsEventType::TriggerExit, ballCol), 1);
    EXPECT_EQ(log.Count(PhysicsEventType::ContactBegin), 0);
    EXPECT_NEAR(w.GetPosition(ball).x, 0.f, 1e-3f);  // passed over without a push
    EXPECT_TRUE(w.IsValid(solid));
}

TEST(PhysicsEvents, ContactBeginsOnceWhileTouchingAndReportsTheHit) {
    PhysicsWorld w;
    EventLog log;
    log.Attach(w);
    ColliderId floorCol, ballCol;
    AddFloor(w, 0.f, &floorCol);
    BodyId ball = AddBall(w, {0, 0.5f + 1.25f, 0}, 0.5f, {}, &ballCol);  // ~5 m/s at impact
    StepN(w, 200);
    ASSERT_EQ(log.Count(PhysicsEventType::ContactBegin), 1);
    EXPECT_EQ(log.Count(PhysicsEventType::ContactEnd), 0);
    const PhysicsEvent& e = log.events[0];
    EXPECT_EQ(e.a, floorCol);  // lower slot first
    EXPECT_EQ(e.b, ballCol);
    EXPECT_NEAR(e.normal.y, -1.f, 1e-4f);  // from b (the ball) towards a (the floor)
    EXPECT_NEAR(e.point.y, 0.f, 0.15f);
    EXPECT_NEAR(e.relativeVelocity.y, 5.f, 0.3f);  // floor minus ball: the ball was falling

    w.SetVelocity(ball, {0, 6, 0});  // jump off and land again: a new contact
    StepN(w, 150);
    EXPECT_EQ(log.Count(PhysicsEventType::ContactEnd), 1);
    EXPECT_EQ(log.Count(PhysicsEventType::ContactBegin), 2);
}

TEST(PhysicsEvents, APushBeforeTheSurfacesMeetIsAContact) {
    // A fast, bouncy ball 1.5 cm short of a wall: the solver turns it back within the step,
    // before the surfaces meet, so they never come closer. That push is still the hit.
    PhysicsWorld w;
    EventLog log;
    log.Attach(w);
    BodyId wall = w.CreateBody({.type = BodyType::Static, .bounciness = 1.f});
    ColliderId wallCol = w.AddCollider(wall, {.shape = ShapeType::Box, .size = {1, 1, 1}});
    BodyId ball = AddBall(w, {-1.015f, 0, 0}, 0.5f,
                          {.velocity = {9, 0, 0}, .bounciness = 1.f, .useGravity = false});
    StepN(w, 10);
    ASSERT_LT(w.GetVelocity(ball).x, 0.f) << "the ball should have bounced off the wall";
    EXPECT_EQ(log.Count(PhysicsEventType::ContactBegin, wallCol), 1);
}

TEST(PhysicsEvents, DisabledColliderIsQuietAndPassable) {
    TriggerScene s;
    s.w.SetColliderEnabled(s.gateCol, false);
    StepN(s.w, 60);
    EXPECT_TRUE(s.log.events.empty());
    EXPECT_FALSE(s.w.IsColliderEnabled(s.gateCol));

    // A disabled solid lets bodies through; enabled again it holds them.
    PhysicsWorld w;
    ColliderId floorCol;
    AddFloor(w, 0.f, &floorCol);
    BodyId ball = AddBall(w, {0, 0.5f, 0});
    StepN(w, 10);
    w.SetColliderEnabled(floorCol, false);
    StepN(w, 30);
    EXPECT_LT(w.GetPosition(ball).y, -0.5f);
    w.SetPosition(ball, {0, 2, 0});
    w.SetColliderEnabled(floorCol, true);
    StepN(w, 100);
    EXPECT_NEAR(w.GetPosition(ball).y, 0.5f, 0.02f);
}

TEST(PhysicsEvents, ColliderDisabledInItsOwnCallbackFiresOnce) {
    // Two balls enter the finish in the same step; the first event turns the finish off, so
    // the second is never delivered and nothing fires again later.
    PhysicsWorld w;
    BodyId finish = w.CreateBody({.type = BodyType::Static});
    ColliderId finishCol =
        w.AddCollider(finish, {.shape = ShapeType::Box, .size = {2, 2, 4}, .isTrigger = true});
    AddBall(w, {-3, 0, -1}, 0.25f, {.velocity = {5, 0, 0}, .useGravity = false});
    AddBall(w, {-3, 0, 1}, 0.25f, {.velocity = {5, 0, 0}, .useGravity = false});
    int fired = 0;
    w.SetEventSink([&](const PhysicsEvent& e) {
        if (e.type != PhysicsEventType::TriggerEnter) return;
        ++fired;
        EXPECT_TRUE(w.IsLocked());
        w.SetColliderEnabled(e.a, false);
    });
    StepN(w, 60);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(w.IsColliderEnabled(finishCol));
    EXPECT_FALSE(w.IsLocked());

    // Re-enabled while a ball sits inside: that counts as a new entry.
    BodyId sitter = AddBall(w, {0, 0, 0}, 0.25f, {.useGravity = false});
    w.Step(kDt);
    EXPECT_EQ(fired, 1);
    w.SetColliderEnabled(finishCol, true);
    w.Step(kDt);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(w.IsValid(sitter));
}

TEST(PhysicsEvents, WorldIsLockedWhileTheSinkRuns) {
    PhysicsWorld w;
    ColliderId floorCol;
    AddFloor(w, 0.f, &floorCol);
    BodyId a = AddBall(w, {-2, 0.55f, 0});
    BodyId b = AddBall(w, {2, 0.55f, 0});
    BodyId spawned;
    std::vector<BodyId> hitBodies;
    Debug::SetEcho(false);
    w.SetEventSink([&](const PhysicsEvent& e) {
        if (e.type != PhysicsEventType::ContactBegin) return;
        hitBodies.push_back(e.bodyB);
        w.Step(kDt);  // refused while locked
        // The first hit destroys the other ball: its own event in this dispatch is dropped.
        w.DestroyBody(e.bodyB == a ? b : a);
        EXPECT_FALSE(w.IsValid(e.bodyB == a ? b : a));
        if (spawned.IsNull()) spawned = AddBall(w, {0, 3, 0});
    });
    StepN(w, 10);
    w.SetEventSink({});
    Debug::SetEcho(true);
    ASSERT_EQ(hitBodies.size(), 1u);
    EXPECT_EQ(w.BodyCount(), 3u);  // floor, the survivor, the spawned ball
    EXPECT_TRUE(Debug::Contains("Step called from inside an event callback"));
    ASSERT_TRUE(w.IsValid(spawned));
    StepN(w, 100);
    EXPECT_NEAR(w.GetPosition(spawned).y, 0.5f, 0.02f);  // it joined the next step and landed
}

TEST(PhysicsEvents, OrderIsByColliderPairWhateverTheCreationHistory) {
    // Slots freed and reused so that slot order, creation order and Bullet's own object order
    // all differ; events still come sorted by collider pair, and identically each run.
    auto run = [] {
        PhysicsWorld w;
        std::vector<BodyId> tmp;
        tmp.reserve(6);
        for (int i = 0; i < 6; ++i) tmp.push_back(AddBall(w, {float(i) * 3, 30, 0}));
        AddFloor(w);
        for (int i : {4, 1, 2}) w.DestroyBody(tmp[size_t(i)]);
        for (int i = 0; i < 5; ++i) AddBall(w, {float(i) * 3 - 7, 0.505f, 5});
        EventLog log;
        log.Attach(w);
        StepN(w, 3);
        return log.events;
    };
    const auto events = run();
    ASSERT_EQ(events.size(), 5u);
    auto pairOf = [](const PhysicsEvent& e) {
        return std::pair{std::min(e.a.index, e.b.index), std::max(e.a.index, e.b.index)};
    };
    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(), [&](const auto& x, const auto& y) {
        return pairOf(x) < pairOf(y);
    }));
    const auto again = run();
    ASSERT_EQ(again.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(again[i].a, events[i].a);
        EXPECT_EQ(again[i].b, events[i].b);
    }
}

}  // namespace
}  // namespace wm::test
