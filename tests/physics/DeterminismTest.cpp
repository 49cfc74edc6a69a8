// The same inputs give the same trajectories and events bit for bit: in two fresh worlds,
// in a world rebuilt after Clear or after its last body went, and whatever the wall clock.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <tuple>

#include "tests/physics/PhysicsTestUtil.h"

namespace wm::test {
namespace {

struct Snapshot {
    std::vector<uint32_t> bits;  // positions, rotations and velocities of every body
    std::vector<std::tuple<int, uint32_t, uint32_t>> events;
};

void Push(std::vector<uint32_t>& out, Vec3 v) {
    for (float f : {v.x, v.y, v.z}) out.push_back(std::bit_cast<uint32_t>(f));
}

// A busy pen: a pile of every shape dropped onto each other, a compound body, a kinematic
// sweeper, a trigger, and a shot into the pile.
Snapshot RunPile(PhysicsWorld& w, int steps, std::chrono::microseconds pause = {}) {
    EventLog log;
    log.Attach(w);
    std::vector<BodyId> bodies;
    bodies.push_back(AddFloor(w));
    for (int side = 0; side < 4; ++side) {
        float x = side == 0 ? -4.f : side == 1 ? 4.f : 0.f;
        float z = side == 2 ? -4.f : side == 3 ? 4.f : 0.f;
        BodyId wall = w.CreateBody({.type = BodyType::Static, .position = {x, 1, z}});
        w.AddCollider(wall, {.shape = ShapeType::Box,
                             .size = side < 2 ? Vec3{0.4f, 2, 8} : Vec3{8, 2, 0.4f}});
        bodies.push_back(wall);
    }
    const std::vector<Vec3> hull = {
        {-0.3f, 0, -0.3f}, {0.3f, 0, -0.3f}, {0, 0, 0.4f}, {0, 0.5f, 0}};
    for (int i = 0; i < 30; ++i) {
        const int layer = i / 6;
        Vec3 pos{float(i % 3) - 1.f + 0.07f * float(i % 5), 0.6f + 0.9f * float(layer),
                 float((i / 3) % 2) - 0.5f + 0.05f * float(i % 7)};
        BodyId b = w.CreateBody({.mass = 0.5f + 0.1f * float(i % 4),
                                 .position = pos,
                                 .rotation = Quat::Euler(float(i) * 17.f, float(i) * 29.f, 0),
                                 .friction = 0.4f + 0.05f * float(i % 3),
                                 .bounciness = 0.1f * float(i % 2)});
        ColliderDef c{.shape = ShapeType(i % 5), .size = {0.5f, 0.4f, 0.6f}, .radius = 0.25f};
        c.height = 0.8f;
        c.points = hull;
        w.AddCollider(b, c);
        bodies.push_back(b);
    }
    BodyId compound = w.CreateBody({.mass = 2.f, .position = {2.5f, 3, 2.5f}});
    w.AddCollider(compound,
                  {.shape = ShapeType::Box, .center = {-0.4f, 0, 0}, .size = {0.3f, 0.3f, 1}});
    w.AddCollider(compound, {.shape = ShapeType::Sphere,
                             .center = {0.4f, 0.1f, 0},
                             .rotation = Quat::Euler(0, 45, 0),
                             .radius = 0.3f});
    bodies.push_back(compound);
    BodyId sweeper = w.CreateBody({.type = BodyType::Kinematic, .position = {-3.5f, 0.3f, 0}});
    w.AddCollider(sweeper, {.shape = ShapeType::Box, .size = {0.3f, 0.6f, 6}});
    bodies.push_back(sweeper);
    BodyId gate = w.CreateBody({.type = BodyType::Static, .position = {0, 0.5f, 2.5f}});
    w.AddCollider(gate, {.shape = ShapeType::Box, .size = {6, 1, 1}, .isTrigger = true});
    bodies.push_back(gate);
    BodyId ball = AddBall(w, {0, 0.5f, -3.f}, 0.4f, {.mass = 3.f});
    bodies.push_back(ball);

    for (int f = 1; f <= steps; ++f) {
        float t = float(f) * kDt;
        w.MoveKinematic(sweeper, {-3.5f + 3.f * std::sin(t), 0.3f, 0}, Quat::Euler(0, 20.f * t, 0));
        if (f == 40) w.AddImpulse(ball, {0.5f, 0, 25});
        w.Step(kDt);
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    Snapshot s;
    for (BodyId b : bodies) {
        Push(s.bits, w.GetPosition(b));
        Quat q = w.GetRotation(b);
        Push(s.bits, {q.x, q.y, q.z});
        s.bits.push_back(std::bit_cast<uint32_t>(q.w));
        Push(s.bits, w.GetVelocity(b));
        Push(s.bits, w.GetAngularVelocity(b));
    }
    for (const auto& e : log.events) s.events.emplace_back(int(e.type), e.a.index, e.b.index);
    w.SetEventSink({});
    return s;
}

void ExpectSame(const Snapshot& a, const Snapshot& b) {
    ASSERT_EQ(a.bits.size(), b.bits.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.bits.size(); ++i) differing += a.bits[i] != b.bits[i];
    EXPECT_EQ(differing, 0u) << "of " << a.bits.size() << " values";
    EXPECT_EQ(a.events, b.events);
}

// Leaves the heap in a different state so Bullet's allocations land elsewhere.
std::vector<std::unique_ptr<char[]>> ScrambleHeap() {
    std::vector<std::unique_ptr<char[]>> keep;
    for (int i = 0; i < 2000; ++i) {
        auto p = std::make_unique<char[]>(size_t(16 + (i * 37) % 700));
        if (i % 3 != 0) keep.push_back(std::move(p));
    }
    return keep;
}

constexpr int kSteps = 300;

TEST(PhysicsDeterminism, TwoFreshWorldsAgreeBitForBit) {
    PhysicsWorld first;
    const Snapshot a = RunPile(first, kSteps);
    ASSERT_FALSE(a.events.empty());  // the pile really collides

    auto junk = ScrambleHeap();
    PhysicsWorld second;  // built while the first still lives: other addresses
    ExpectSame(a, RunPile(second, kSteps));
}

TEST(PhysicsDeterminism, RebuiltWorldAgreesWithANewOne) {
    PhysicsWorld w;
    const Snapshot a = RunPile(w, kSteps);

    w.Clear();
    EXPECT_EQ(w.BodyCount(), 0u);
    ExpectSame(a, RunPile(w, kSteps));

    // Emptied body by body, in no particular order, instead of cleared.
    std::vector<BodyId> all;
    for (uint32_t i = 1; i <= 64; ++i)
        for (uint32_t g = 1; g < 8; ++g)
            if (w.IsValid(BodyId{i, g})) all.push_back(BodyId{i, g});
    ASSERT_EQ(all.size(), w.BodyCount());
    for (size_t k = 0; k < all.size(); ++k) w.DestroyBody(all[(k * 7) % all.size()]);
    for (BodyId b : all) w.DestroyBody(b);
    ASSERT_EQ(w.BodyCount(), 0u);
    auto junk = ScrambleHeap();
    ExpectSame(a, RunPile(w, kSteps));
}

TEST(PhysicsDeterminism, WallClockDoesNotMatterOnlyTheStepCount) {
    // Slow motion is fewer 0.02 s steps per real second, never a different step: a world
    // stepped with pauses matches one stepped flat out.
    PhysicsWorld fast, slow;
    ExpectSame(RunPile(fast, 60), RunPile(slow, 60, std::chrono::microseconds(1500)));
}

}  // namespace
}  // namespace wm::test
