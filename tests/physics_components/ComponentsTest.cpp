/*
 * Runs colliders, rigidbodies and behaviours through whole engine frames and checks what reaches
 * the game side: velocities, transforms and contact callbacks. The fixture registers a
 * PhysicsSystem with an Engine and advances it in frames of 1/60 s. Each ball carries a Listener,
 * so a test builds a scene, pushes a ball along z, runs frames, then reads counters and positions.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsComponents.h"

using namespace wm;

namespace {

struct Listener : Behaviour {
    int contacts = 0, triggers = 0;
    std::string lastTag;
    bool disableOnTrigger = false;
    void OnCollisionEnter(const Collision& c) override {
        ++contacts;
        lastTag = c.gameObject->tag();
    }
    void OnTriggerEnter(Collider& other) override {
        ++triggers;
        lastTag = other.tag();
        if (disableOnTrigger) other.SetEnabled(false);
    }
};

class PhysicsComponentsTest : public ::testing::Test {
  protected:
    PhysicsComponentsTest() {
        Debug::SetEcho(false);
        engine.AddSystem(&physics);
    }
    // Members are destroyed in reverse order, physics before engine, so the system is unregistered
    // here while both still exist.
    ~PhysicsComponentsTest() override { engine.RemoveSystem(&physics); }
    GameObject& Floor() {
        auto& f = engine.CreateGameObject("Floor");
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0; a ball of
        // radius 0.5 placed at y = 0.5 starts just touching it.
        f.transform().SetPosition({0, -0.5f, 0});
        f.AddComponent<BoxCollider>().size = {20, 1, 40};
        return f;
    }
    GameObject& Ball(Vec3 at) {
        auto& b = engine.CreateGameObject("Ball");
        b.transform().SetPosition(at);
        ConstructionScope scope;  // settings first, then the body
        b.AddComponent<Rigidbody>();
        b.AddComponent<SphereCollider>().radius = 0.5f;
        b.AddComponent<Listener>();
        return b;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.f / 60.f);
    }
    Engine engine;
    PhysicsSystem physics;
};

TEST_F(PhysicsComponentsTest, ImpulseChangesMomentumAtOnceAndTransformsFollow) {
    Floor();
    auto& ball = Ball({0, 0.5f, 0});
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->AddForce({0, 0, 4}, ForceMode::Impulse);
    // Read before any frame has run, so the impulse must act inside AddForce; 4 gives a speed of 4
    // for a mass of 1.
    EXPECT_NEAR(rb->velocity().z, 4.f, 1e-4);
    Frames(30);
    EXPECT_GT(ball.transform().position().z, 1.f);
    EXPECT_GT(ball.GetComponent<Listener>()->contacts, 0);
    EXPECT_EQ(ball.GetComponent<Listener>()->lastTag, "Untagged");
}

TEST_F(PhysicsComponentsTest, TriggerFiresOnceAndADisabledColliderGoesQuiet) {
    Floor();
    auto& gate = engine.CreateGameObject("Gate");
    gate.SetTag(TagName{"Finish"});
    gate.transform().SetPosition({0, 0.5f, 3});
    auto& trig = gate.AddComponent<BoxCollider>();
    trig.size = {4, 2, 0.5f};
    trig.isTrigger = true;
    trig.Rebuild();  // settings changed after it entered the world
    auto& ball = Ball({0, 0.5f, 0});
    auto* l = ball.GetComponent<Listener>();
    l->disableOnTrigger = true;
    ball.GetComponent<Rigidbody>()->AddForce({0, 0, 6}, ForceMode::Impulse);
    Frames(90);
    EXPECT_EQ(l->triggers, 1);
    EXPECT_EQ(l->lastTag, "Finish");
    EXPECT_FALSE(trig.enabled());
    // Back and through again: nothing more.
    ball.GetComponent<Rigidbody>()->SetVelocity({0, 0, -6});
    Frames(60);
    EXPECT_EQ(l->triggers, 1);
}

TEST_F(PhysicsComponentsTest, MovingATransformMovesItsBody) {
    Floor();
    auto& wall = engine.CreateGameObject("Wall");
    wall.transform().SetPosition({0, 1, 10});
    wall.AddComponent<BoxCollider>().size = {6, 2, 1};
    Frames(2);
    wall.transform().SetPosition({0, 1, 2});  // as a tween would
    auto& ball = Ball({0, 0.5f, 0});
    ball.GetComponent<Rigidbody>()->AddForce({0, 0, 5}, ForceMode::Impulse);
    Frames(60);
    // The moved wall spans z = 1.5 to 2.5, so the ball's centre should stop near 1.0. Had the body
    // stayed behind, its near face would be at 9.5.
    EXPECT_LT(ball.transform().position().z, 1.6f);  // stopped by the moved wall
}

TEST_F(PhysicsComponentsTest, SlowMotionSlowsPhysics) {
    Floor();
    auto& a = Ball({0, 0.5f, 0});
    a.GetComponent<Rigidbody>()->AddForce({0, 0, 3}, ForceMode::Impulse);
    engine.timeScale = 0.3f;
    Frames(60);
    float slow = a.transform().position().z;
    engine.timeScale = 1.f;
    Frames(60);
    float fast = a.transform().position().z - slow;
    // 60 frames cover 0.3 s of scaled time at first and 1 s afterwards, about 3.3 times the
    // distance at a steady speed; 2.5 leaves room for the ball slowing down.
    EXPECT_GT(fast, slow * 2.5f);
}

}  // namespace
