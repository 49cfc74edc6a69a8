// Small scene helpers shared by the physics tests.
#pragma once

#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace wm::test {

constexpr float kDt = 0.02f;

// Records every event the world delivers.
struct EventLog {
    std::vector<PhysicsEvent> events;
    void Attach(PhysicsWorld& w) {
        w.SetEventSink([this](const PhysicsEvent& e) { events.push_back(e); });
    }
    int Count(PhysicsEventType type) const {
        int n = 0;
        for (const auto& e : events) n += e.type == type;
        return n;
    }
    int Count(PhysicsEventType type, ColliderId c) const {
        int n = 0;
        for (const auto& e : events) n += e.type == type && (e.a == c || e.b == c);
        return n;
    }
};

// A static 40 x 1 x 40 m slab whose top face is at y = top.
inline BodyId AddFloor(PhysicsWorld& w, float top = 0.f, ColliderId* collider = nullptr) {
    BodyId b = w.CreateBody({.type = BodyType::Static, .position = {0, top - 0.5f, 0}});
    ColliderId c = w.AddCollider(b, {.shape = ShapeType::Box, .size = {40, 1, 40}});
    if (collider) *collider = c;
    return b;
}

inline BodyId AddBall(PhysicsWorld& w, Vec3 pos, float radius = 0.5f, BodyDef def = {},
                      ColliderId* collider = nullptr) {
    def.position = pos;
    BodyId b = w.CreateBody(def);
    ColliderId c = w.AddCollider(b, {.shape = ShapeType::Sphere, .radius = radius});
    if (collider) *collider = c;
    return b;
}

inline void StepN(PhysicsWorld& w, int n) {
    for (int i = 0; i < n; ++i) w.Step(kDt);
}

}  // namespace wm::test
