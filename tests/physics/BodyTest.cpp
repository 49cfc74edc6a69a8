// Bodies: handles, impulses and forces, drag, the kinematic switch, shapes at rest, scale.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "tests/physics/PhysicsTestUtil.h"

namespace wm::test {
namespace {

TEST(PhysicsBody, StaleHandlesNeverReachTheBodyThatReusesTheSlot) {
    PhysicsWorld w;
    EXPECT_FALSE(w.IsValid(BodyId{}));
    // A bystander that must survive everything done to its neighbour's slot.
    BodyId keep = AddBall(w, {5, 0, 0});
    ColliderId oldCollider;
    BodyId old = AddBall(w, {0, 1, 0}, 0.5f, {}, &oldCollider);
    w.DestroyBody(old);
    EXPECT_FALSE(w.IsValid(old));
    EXPECT_FALSE(w.IsValid(oldCollider));

    BodyId fresh = AddBall(w, {0, 7, 0});
    ASSERT_EQ(fresh.index, old.index);  // the slot is reused...
    EXPECT_NE(fresh.generation, old.generation);
    EXPECT_TRUE(w.IsValid(fresh));
    EXPECT_FALSE(w.IsValid(old));  // ...but the old handle stays dead
    // Writes through a dead handle are ignored. If only the index were compared, these three calls
    // would move, push and destroy the new body.
    w.SetPosition(old, {9, 9, 9});
    w.AddImpulse(old, {100, 0, 0});
    w.DestroyBody(old);
    EXPECT_TRUE(w.IsValid(fresh));
    EXPECT_EQ(w.GetPosition(fresh), (Vec3{0, 7, 0}));
    EXPECT_EQ(w.GetVelocity(fresh), Vec3{});
    // A refused collider comes back as the null id.
    EXPECT_EQ(w.AddCollider(old, {}), ColliderId{});
    EXPECT_TRUE(w.IsValid(keep));
    EXPECT_EQ(w.BodyCount(), 2u);
}

TEST(PhysicsBody, ImpulseChangesVelocityAtOnce) {
    struct Case {
        float mass;
        Vec3 impulse;
    };
    for (Case c : {Case{1.f, {0, 0, 10}}, Case{0.5f, {3, 0, -4}}, Case{4.f, {-10, 2, 7}}}) {
        PhysicsWorld w;
        BodyId b = AddBall(w, {0, 3, 0}, 0.5f, {.mass = c.mass});
        w.AddImpulse(b, c.impulse);
        // Reading before a step leaves gravity out, so the value is exactly impulse / mass: 3 /
        // 0.5 = 6 in the second case.
        Vec3 v = w.GetVelocity(b);  // before any step
        EXPECT_FLOAT_EQ(v.x, c.impulse.x / c.mass);
        EXPECT_FLOAT_EQ(v.y, c.impulse.y / c.mass);
        EXPECT_FLOAT_EQ(v.z, c.impulse.z / c.mass);
        // Impulses add to the motion the body already has.
        w.AddImpulse(b, c.impulse);
        EXPECT_FLOAT_EQ(w.GetVelocity(b).z, 2.f * c.impulse.z / c.mass);
    }
}

TEST(PhysicsBody, ImpulseWakesASleepingBodyAndSkipsStaticOrKinematic) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId ball = AddBall(w, {0, 0.5f, 0});
    BodyId wall = w.CreateBody({.type = BodyType::Static});
    BodyId mover = w.CreateBody({.type = BodyType::Kinematic});
    // The cap of 400 steps turns a ball that never sleeps into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 400 && w.IsAwake(ball); ++i) w.Step(kDt);
    ASSERT_FALSE(w.IsAwake(ball));

    w.AddImpulse(ball, {0, 0, 2});
    EXPECT_TRUE(w.IsAwake(ball));
    EXPECT_FLOAT_EQ(w.GetVelocity(ball).z, 2.f);
    // Being flagged awake is not enough; the step must also move the body again.
    w.Step(kDt);
    EXPECT_GT(w.GetPosition(ball).z, 0.f);

    // Neither type takes its motion from impulses, so the velocity has to stay exactly zero.
    w.AddImpulse(wall, {0, 0, 5});
    w.AddImpulse(mover, {0, 0, 5});
    EXPECT_EQ(w.GetVelocity(wall), Vec3{});
    EXPECT_EQ(w.GetVelocity(mover), Vec3{});
}

TEST(PhysicsBody, ForceActsForOneStepOnly) {
    PhysicsWorld w({.gravity = {}});
    BodyId b = AddBall(w, {}, 0.5f, {.mass = 2.f, .angularDrag = 0.f});
    w.AddForce(b, {10, 0, 0});  // 10 N on 2 kg for 0.02 s: +0.1 m/s
    // The force is only stored here; it turns into velocity during the next step.
    EXPECT_EQ(w.GetVelocity(b), Vec3{});
    w.Step(kDt);
    EXPECT_NEAR(w.GetVelocity(b).x, 0.1f, 1e-5f);
    // A force that was not cleared would bring the speed to 0.2 here.
    w.Step(kDt);
    EXPECT_NEAR(w.GetVelocity(b).x, 0.1f, 1e-5f);
}

TEST(PhysicsBody, DragDividesVelocityByOnePlusDragTimesStep) {
    PhysicsWorld w({.gravity = {}});
    BodyId b = AddBall(w, {}, 0.5f, {.velocity = {10, 0, 0}, .drag = 1.f});
    w.Step(kDt);
    // 10 / 1.02 = 9.804. The tolerance is tight enough to reject 10 * (1 - 0.02) = 9.8.
    EXPECT_NEAR(w.GetVelocity(b).x, 10.f / 1.02f, 1e-4f);
    StepN(w, 49);
    // 50 steps in all give about 3.715; continuous decay over the same second would give 3.679 and
    // fail.
    EXPECT_NEAR(w.GetVelocity(b).x, 10.f / std::pow(1.02f, 50.f), 1e-3f);
}

TEST(PhysicsBody, FrictionCombineDecidesHowMuchASlidingBodyLoses) {
    // A box slides at 5 m/s on a floor of friction 0.6 for 0.2 s; its own friction is 0.
    struct Case {
        FrictionCombine combine;
        float friction;  // what the pair uses
    } cases[] = {{FrictionCombine::Average, 0.3f},
                 {FrictionCombine::Minimum, 0.f},
                 {FrictionCombine::Multiply, 0.f},
                 {FrictionCombine::Maximum, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.combine));
        PhysicsWorld w;
        AddFloor(w);
        // The centre sits half a box above the floor, so friction acts from the first step.
        BodyId box = w.CreateBody({.position = {0, 0.5f, 0}, .velocity = {5, 0, 0}});
        w.AddCollider(box, {.shape = ShapeType::Box, .size = {1, 1, 1}});
        w.SetFriction(box, 0.f, c.combine);
        StepN(w, 10);
        // The loss is friction * g * time. Average uses (0 + 0.6) / 2 = 0.3 and loses 0.59 m/s,
        // Maximum loses 1.18, so the 0.15 margin still tells the rules apart.
        EXPECT_NEAR(w.GetVelocity(box).x, 5.f - c.friction * 9.81f * 0.2f, 0.15f);
    }
}

TEST(PhysicsBody, KinematicSwitchKeepsTheBodyAndItsColliders) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId box = w.CreateBody({.position = {0, 3, 0}});
    ColliderId boxCol = w.AddCollider(box, {.shape = ShapeType::Box, .size = {2, 0.5f, 2}});
    // Lets the box pick up speed, so that the zero velocity after the switch means something.
    StepN(w, 10);
    ASSERT_LT(w.GetPosition(box).y, 3.f);

    w.SetKinematic(box, true);
    EXPECT_TRUE(w.IsKinematic(box));
    EXPECT_EQ(w.GetVelocity(box), Vec3{});
    // Taken after the switch, as the exact position the box must hold from here on.
    const Vec3 held = w.GetPosition(box);
    EventLog log;
    log.Attach(w);
    ColliderId ballCol;
    BodyId ball = AddBall(w, {0, held.y + 1.5f, 0}, 0.25f, {}, &ballCol);
    StepN(w, 60);
    EXPECT_EQ(w.GetPosition(box), held);  // kinematic: gravity and the ball do not move it
    EXPECT_NEAR(w.GetPosition(ball).y, held.y + 0.25f + 0.25f, 0.03f);  // the ball rests on it
    // One begin under the old collider id shows that the switch kept the collider and that resting
    // contact is not reported again.
    EXPECT_EQ(log.Count(PhysicsEventType::ContactBegin, boxCol), 1);
    EXPECT_TRUE(w.IsValid(boxCol));

    w.SetKinematic(box, false);
    EXPECT_FALSE(w.IsKinematic(box));
    EXPECT_EQ(w.GetBodyType(box), BodyType::Dynamic);
    StepN(w, 100);
    EXPECT_NEAR(w.GetPosition(box).y, 0.25f, 0.03f);  // fell onto the floor
    // The ball rode down with the box: box top at 0.5 plus the ball's radius.
    EXPECT_NEAR(w.GetPosition(ball).y, 0.5f + 0.25f, 0.05f);
}

TEST(PhysicsBody, KinematicMoveGivesVelocityAndPushes) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId mover = w.CreateBody({.type = BodyType::Kinematic, .position = {-2, 0.5f, 0}});
    w.AddCollider(mover, {.shape = ShapeType::Box, .size = {1, 1, 1}});
    BodyId ball = AddBall(w, {0, 0.25f, 0}, 0.25f);
    for (int f = 1; f <= 60; ++f) {
        // The target has to be set before each step, because the body's velocity comes from the
        // distance covered in that step: 0.05 / 0.02 = 2.5.
        w.MoveKinematic(mover, {-2.f + 0.05f * f, 0.5f, 0}, Quat::identity());
        w.Step(kDt);
    }
    EXPECT_NEAR(w.GetVelocity(mover).x, 2.5f, 1e-3f);  // 5 cm per 0.02 s step
    EXPECT_NEAR(w.GetPosition(mover).x, 1.f, 1e-5f);
    // The mover's front face ends at x = 1.5, so a ball that started at 0 can only be here if it
    // was pushed.
    EXPECT_GT(w.GetPosition(ball).x, 1.4f);  // pushed ahead of the mover
    // Read as a move, these 4 m in one step would be 200 m/s and would fling anything touched.
    w.SetTransform(mover, {5, 0.5f, 0}, Quat::identity());
    w.Step(kDt);
    EXPECT_EQ(w.GetVelocity(mover), Vec3{});  // a teleport is not a move
}

TEST(PhysicsBody, ShapesComeToRestAtTheirSize) {
    // The eight corners of a unit cube, so the hull should rest at the same height as a box of
    // that size.
    auto cube = [] {
        std::vector<Vec3> p;
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f}) p.push_back({x, y, z});
        return p;
    };
    struct Case {
        const char* name;
        ColliderDef col;
        float restY;
    };
    // restY is the distance from the body's origin to the shape's lowest point. The capsule's
    // height includes its caps, giving 1.2 / 2 = 0.6. The offset box has its underside at 1 - 0.5
    // = 0.5 above the origin, so the origin ends at -0.5, below the floor.
    const Case cases[] = {
        {"sphere", {.shape = ShapeType::Sphere, .radius = 0.5f}, 0.5f},
        {"box", {.shape = ShapeType::Box, .size = {1, 2, 1}}, 1.f},
        {"capsule", {.shape = ShapeType::Capsule, .radius = 0.3f, .height = 1.2f}, 0.6f},
        {"cylinder", {.shape = ShapeType::Cylinder, .radius = 0.5f, .height = 1.f}, 0.5f},
        {"hull", {.shape = ShapeType::ConvexHull, .points = cube()}, 0.5f},
        {"offset box", {.shape = ShapeType::Box, .center = {0, 1, 0}, .size = {1, 1, 1}}, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        AddFloor(w);
        // Rotation is locked so that no shape can topple and come to rest at a different height.
        BodyId b = w.CreateBody({.position = {0, 2, 0}, .angularFactor = {0, 0, 0}});
        // A refused shape would leave a body without colliders, and the height check would then
        // blame the wrong thing.
        ASSERT_FALSE(w.AddCollider(b, c.col).IsNull());
        StepN(w, 150);
        EXPECT_NEAR(w.GetPosition(b).y, c.restY, 0.02f);
    }
}

TEST(PhysicsBody, CompoundBodyRestsOnAllItsColliders) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId b = w.CreateBody({.position = {0, 1, 0}});
    w.AddCollider(b, {.shape = ShapeType::Sphere, .center = {-1, 0, 0}, .radius = 0.25f});
    w.AddCollider(b, {.shape = ShapeType::Sphere, .center = {1, 0, 0}, .radius = 0.25f});
    StepN(w, 150);
    EXPECT_NEAR(w.GetPosition(b).y, 0.25f, 0.02f);
    // With only one of the two spheres colliding, the body would tip over and drift sideways.
    EXPECT_NEAR(w.GetPosition(b).x, 0.f, 0.01f);
}

TEST(PhysicsBody, ScaleShrinksShapesAndZeroIsSafe) {
    // A scale tween to zero under a resting ball: the box shrinks away, the ball falls.
    PhysicsWorld w;
    AddFloor(w, -5.f);
    // Centre at -0.5 and half a height of 0.5 put the top face at y = 0, where the ball rests.
    BodyId block = w.CreateBody({.type = BodyType::Static, .position = {0, -0.5f, 0}});
    w.AddCollider(block, {.shape = ShapeType::Box, .size = {2, 1, 2}});
    BodyId ball = AddBall(w, {0, 0.5f, 0});
    StepN(w, 20);
    EXPECT_NEAR(w.GetPosition(ball).y, 0.5f, 0.02f);
    for (int i = 1; i <= 25; ++i) {
        // Falls by 0.04 a step and is exactly 0 at i = 25.
        float s = 1.f - i / 25.f;
        w.SetBodyScale(block, {s, s, s});
        w.Step(kDt);
        ASSERT_TRUE(Finite(w.GetPosition(ball)));
    }
    EXPECT_EQ(w.GetBodyScale(block), Vec3{});
    // The block shrinks around its centre, so the top face sinks from 0 to about -0.5 and the
    // ball's centre from 0.5 to about 0.
    EXPECT_LT(w.GetPosition(ball).y, 0.05f);  // it followed the top face down
    w.AddImpulse(ball, {1, 0, 0});            // off the 1 mm remainder of the block
    StepN(w, 100);
    EXPECT_NEAR(w.GetPosition(ball).y, -4.5f, 0.05f);  // on the lower floor

    // Every shape at scale 0, on the body and on the collider, steps without trouble.
    for (ShapeType shape : {ShapeType::Sphere, ShapeType::Box, ShapeType::Capsule,
                            ShapeType::Cylinder, ShapeType::ConvexHull}) {
        PhysicsWorld z;
        AddFloor(z);
        BodyId b = z.CreateBody({.position = {0, 1, 0}, .scale = {0, 0, 0}});
        // Size fields keep their defaults; the points matter to the hull, where they form a
        // tetrahedron.
        z.AddCollider(b, {.shape = shape, .points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
        BodyId c = z.CreateBody({.position = {0, 1, 2}});
        ColliderId cc = z.AddCollider(
            c, {.shape = shape, .points = {{0, 0, 0}, {1, 1, 1}}, .scale = {0, 0, 0}});
        z.AddImpulse(b, {0, 0, 1});
        StepN(z, 100);
        // Growing back from zero in a running world must not produce non-finite values either.
        z.SetColliderScale(cc, {1, 1, 1});
        StepN(z, 5);
        EXPECT_TRUE(Finite(z.GetPosition(b))) << int(shape);
        EXPECT_TRUE(Finite(z.GetPosition(c))) << int(shape);
        EXPECT_TRUE(Finite(z.GetVelocity(b))) << int(shape);
    }

    // Non-finite input is refused with a log line, never passed on.
    Debug::SetEcho(false);
    // Empties the log so that the search below can only match a line written by this block.
    Debug::Clear();
    PhysicsWorld n;
    BodyId b = AddBall(n, {0, 1, 0});
    // One bad component refuses the whole write, so the scale stays at one on all axes.
    n.SetBodyScale(b, {NAN, 1, 1});
    n.SetPosition(b, {INFINITY, 0, 0});
    n.AddImpulse(b, {NAN, 0, 0});
    n.Step(kDt);
    EXPECT_TRUE(Finite(n.GetPosition(b)));
    EXPECT_EQ(n.GetBodyScale(b), Vec3::one());
    EXPECT_TRUE(Debug::Contains("physics: body scale must be finite"));
    // The echo setting is global and would carry over into later tests. The checks since it was
    // switched off are EXPECTs, which do not return early, so this line is reached.
    Debug::SetEcho(true);
}

TEST(PhysicsBody, MovedBodiesListsOnlyDynamicBodiesThatMoved) {
    PhysicsWorld w;
    BodyId floor = AddFloor(w);
    // Three metres from the falling ball, so neither can wake or push the other.
    BodyId resting = AddBall(w, {3, 0.5f, 0});
    BodyId falling = AddBall(w, {0, 5, 0});
    BodyId mover = w.CreateBody({.type = BodyType::Kinematic});
    // The mover does change position in this step, so its absence from the list is due to its type
    // and not to standing still.
    w.MoveKinematic(mover, {1, 1, 1}, Quat::identity());
    w.Step(kDt);
    const auto& moved = w.MovedBodies();
    EXPECT_NE(std::find(moved.begin(), moved.end(), falling), moved.end());
    EXPECT_EQ(std::find(moved.begin(), moved.end(), floor), moved.end());
    EXPECT_EQ(std::find(moved.begin(), moved.end(), mover), moved.end());

    for (int i = 0; i < 400 && (w.IsAwake(resting) || w.IsAwake(falling)); ++i) w.Step(kDt);
    ASSERT_FALSE(w.IsAwake(falling));
    // One more step with both balls asleep, since the step in which a body falls asleep may still
    // have moved it.
    w.Step(kDt);
    EXPECT_TRUE(w.MovedBodies().empty());  // everything asleep
    w.SetVelocity(resting, {1, 0, 0});     // a write wakes the body
    EXPECT_TRUE(w.IsAwake(resting));
    w.Step(kDt);
    // Only the woken ball is listed; the other one sleeps on.
    ASSERT_EQ(w.MovedBodies().size(), 1u);
    EXPECT_EQ(w.MovedBodies()[0], resting);
}

}  // namespace
}  // namespace wm::test
