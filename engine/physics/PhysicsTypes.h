// Value types of the physics layer: handles, creation definitions and contact events.
// Nothing here knows Bullet; PhysicsWorld.h owns every body and collider these name.
// Units: metres, kilograms, seconds; angles of velocities in radians per second; the world
// is left-handed (y up) and rotations follow the left-hand rule, as in engine/core/Math.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/HandlePool.h"
#include "engine/core/Math.h"

namespace wm {

struct BodyTag;
struct ColliderTag;
// Handle of a rigid body (HandlePool's rules: index 0 is null). A handle outlives its body
// harmlessly: once the body is destroyed the handle is stale (PhysicsWorld::IsValid) and never
// reaches a body that later reuses the slot.
using BodyId = Handle<BodyTag>;
// Handle of a collider attached to a body; same rules.
using ColliderId = Handle<ColliderTag>;

// Static bodies never move by physics; kinematic bodies are moved by their owner and push
// dynamic ones; dynamic bodies are moved by gravity, forces and contacts.
enum class BodyType : uint8_t { Static, Kinematic, Dynamic };

// How the friction of two bodies in contact is combined. Of the two bodies' modes the later in
// this list wins, as in the common game engines.
enum class FrictionCombine : uint8_t { Average, Minimum, Multiply, Maximum };

// Everything a body starts with. Designated initializers follow this order:
//   world.CreateBody({.type = BodyType::Dynamic, .mass = 1.f, .position = {0, 1, 0}});
struct BodyDef {
    BodyType type = BodyType::Dynamic;
    float mass = 1.f;  // kg, dynamic bodies only; non-positive or non-finite falls back to 1
    Vec3 position{};   // world position of the body origin, which is also its centre of mass
    Quat rotation{};
    Vec3 velocity{};         // m/s, dynamic bodies only
    Vec3 angularVelocity{};  // rad/s about the world axes, dynamic bodies only
    // Drag as a game engine states it: each step of dt seconds the velocity is multiplied by
    // 1 / (1 + drag * dt); mapped to Bullet's damping for the step length in use.
    float drag = 0.f;
    float angularDrag = 0.05f;  // same rule for the angular velocity
    float friction = 0.6f;      // Coulomb coefficient; two bodies in contact use the average
    FrictionCombine frictionCombine = FrictionCombine::Average;  // or another combination
    float bounciness = 0.f;  // restitution 0..1; two bodies in contact use the average
    bool useGravity = true;
    bool canSleep = true;  // a resting dynamic body may sleep; any write through the API wakes it
    bool continuous = false;      // swept collision against tunnelling (small, fast bodies)
    Vec3 linearFactor{1, 1, 1};   // 0 on an axis freezes motion along it
    Vec3 angularFactor{1, 1, 1};  // 0 on an axis freezes rotation about it
    Vec3 scale{1, 1, 1};          // the owner's scale, applied to every collider of the body
    uint64_t userData = 0;        // the owner's value, returned by GetBodyUserData
};

enum class ShapeType : uint8_t { Sphere, Box, Capsule, Cylinder, ConvexHull };

// A collider attached to a body. Sizes are before scale; the body's scale (BodyDef::scale)
// times the collider's own `scale` gives the final size, and the body's scale also moves the
// collider's centre. Any scale may reach 0: sizes are then clamped to 1 mm, never below.
struct ColliderDef {
    ShapeType shape = ShapeType::Box;
    Vec3 center{};               // offset from the body origin in the body's frame, metres
    Quat rotation{};             // orientation in the body's frame
    Vec3 size{1, 1, 1};          // box: full edge lengths (not half extents)
    float radius = 0.5f;         // sphere, capsule, cylinder
    float height = 1.f;          // capsule: total height including both caps; cylinder: full height
    std::vector<Vec3> points{};  // convex hull: the points it wraps, in the collider's frame
    bool isTrigger = false;      // overlap events only, no collision response
    bool enabled = true;
    Vec3 scale{1, 1, 1};  // the collider's own scale on top of the body's
    std::string tag{};    // the owner's label ("Finish", "Water", ...), returned by GetColliderTag
    uint64_t userData = 0;  // the owner's value, handed back in every event of this collider
};

enum class PhysicsEventType : uint8_t { ContactBegin, ContactEnd, TriggerEnter, TriggerExit };

// One event of a step. Events arrive after the step, sorted by the collider pair (lower
// slot first) and so in the same order run after run.
struct PhysicsEvent {
    PhysicsEventType type = PhysicsEventType::ContactBegin;
    // Contacts: the two colliders, `a` with the lower slot. Triggers: `a` is the trigger,
    // `b` the collider that entered or left it.
    ColliderId a, b;
    BodyId bodyA, bodyB;
    uint64_t userDataA = 0, userDataB = 0;          // the colliders' userData
    uint64_t bodyUserDataA = 0, bodyUserDataB = 0;  // the bodies' userData
    // ContactBegin only (zero otherwise): deepest contact point in world space, unit normal
    // pointing from b towards a, and the velocity of a's surface minus b's at that point at
    // the start of the step (m/s).
    Vec3 point, normal, relativeVelocity;
};

// Receives each event of a step; see PhysicsWorld::SetEventSink for what it may do.
using PhysicsEventSink = std::function<void(const PhysicsEvent&)>;

// Settings of a new world.
struct WorldDef {
    Vec3 gravity{0, -9.81f, 0};      // m/s²
    int solverIterations = 10;       // sequential impulse iterations per step (1..100)
    float sleepLinearSpeed = 0.1f;   // m/s below which a body may fall asleep
    float sleepAngularSpeed = 0.1f;  // rad/s below which a body may fall asleep
};

}  // namespace wm
