// The rigid-body world: owns every body and collider, steps them on Bullet and reports
// contact and trigger events. The only way into Bullet; its headers stay inside
// engine/physics. Single-threaded: every call belongs to the main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/PhysicsTypes.h"

namespace wm {

class PhysicsWorld {
  public:
    explicit PhysicsWorld(const WorldDef& def = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- World ---------------------------------------------------------------------------

    // Advances the world by exactly one step of dt seconds of game time (the engine calls it
    // with 0.02 s and owns the accumulator). Events of the step are delivered to the sink
    // before it returns. Ignored while locked, and for dt that is not positive and finite.
    void Step(float dt);

    void SetGravity(Vec3 gravity);  // m/s²; wakes every dynamic body
    Vec3 GetGravity() const;

    // Callback invoked once per event at the end of Step, in the event order. While it runs
    // the world is locked: destroying bodies or colliders is queued and done right after the
    // dispatch; a body or collider destroyed or disabled in the callback gets no further
    // events in the same dispatch. Bodies and colliders created in it join the next step.
    void SetEventSink(PhysicsEventSink sink);
    // True while events are being dispatched.
    bool IsLocked() const;

    // Destroys every body and collider (their handles turn invalid) and starts afresh: a world
    // rebuilt after Clear, or after its last body is destroyed, behaves bit for bit like a
    // new world. Ignored while locked.
    void Clear();

    size_t BodyCount() const;
    size_t ColliderCount() const;

    // Dynamic bodies whose position or rotation changed in the last Step, in slot order.
    // Valid until the next Step; handles may have been destroyed since.
    const std::vector<BodyId>& MovedBodies() const;

    // --- Bodies --------------------------------------------------------------------------

    // Creates a body with no colliders (add them with AddCollider). The handle is valid at
    // once; the body takes part from the next step on.
    BodyId CreateBody(const BodyDef& def);
    // Destroys the body and its colliders; the handle and its collider handles turn invalid
    // at once. Stale handles are ignored.
    void DestroyBody(BodyId body);
    bool IsValid(BodyId body) const;

    BodyType GetBodyType(BodyId body) const;
    // Switches the type without losing the body or its colliders. Becoming kinematic or
    // static stops the body; becoming dynamic starts it at rest.
    void SetBodyType(BodyId body, BodyType type);
    // The run-time kinematic switch: dynamic <-> kinematic (static bodies are left alone).
    void SetKinematic(BodyId body, bool kinematic);
    bool IsKinematic(BodyId body) const;

    Vec3 GetPosition(BodyId body) const;
    Quat GetRotation(BodyId body) const;
    // Teleports the body (and wakes it). Velocities are kept; a kinematic body moved this way
    // has no velocity in the next step.
    void SetTransform(BodyId body, Vec3 position, Quat rotation);
    void SetPosition(BodyId body, Vec3 position);
    void SetRotation(BodyId body, Quat rotation);
    // Kinematic bodies: the pose to reach in the next step. The step gives the body the
    // velocity of that move, so it pushes what it meets. Other bodies are teleported.
    void MoveKinematic(BodyId body, Vec3 position, Quat rotation);

    Vec3 GetVelocity(BodyId body) const;         // m/s
    void SetVelocity(BodyId body, Vec3 v);       // dynamic bodies; wakes
    Vec3 GetAngularVelocity(BodyId body) const;  // rad/s
    void SetAngularVelocity(BodyId body, Vec3 w);

    // Instant change of momentum at the centre of mass (N·s): the velocity changes by
    // impulse / mass before any step. Dynamic bodies only; wakes.
    void AddImpulse(BodyId body, Vec3 impulse);
    // Force at the centre of mass (N), spread over the next step only. Dynamic bodies; wakes.
    void AddForce(BodyId body, Vec3 force);
    // Torque (N·m) over the next step only. Dynamic bodies; wakes.
    void AddTorque(BodyId body, Vec3 torque);

    float GetMass(BodyId body) const;  // kg; 0 for static and kinematic bodies
    void SetMass(BodyId body, float mass);
    void SetDrag(BodyId body, float drag);  // see BodyDef::drag
    void SetAngularDrag(BodyId body, float angularDrag);
    void SetFriction(BodyId body, float friction,
                     FrictionCombine combine = FrictionCombine::Average);
    void SetBounciness(BodyId body, float bounciness);
    void SetUseGravity(BodyId body, bool useGravity);
    // The owner's scale (see ColliderDef); 0 is safe.
    void SetBodyScale(BodyId body, Vec3 scale);
    Vec3 GetBodyScale(BodyId body) const;

    bool IsAwake(BodyId body) const;  // false for static bodies and sleeping dynamic ones
    void WakeUp(BodyId body);

    uint64_t GetBodyUserData(BodyId body) const;
    void SetBodyUserData(BodyId body, uint64_t userData);

    // --- Colliders -----------------------------------------------------------------------

    // Attaches a collider; the returned handle is null when the body is invalid. The shape
    // joins the simulation at the next step.
    ColliderId AddCollider(BodyId body, const ColliderDef& def);
    // Removes the collider. While locked the removal is queued, but the collider is quiet
    // and its handle invalid at once.
    void DestroyCollider(ColliderId collider);
    bool IsValid(ColliderId collider) const;
    BodyId GetColliderBody(ColliderId collider) const;

    // A disabled collider neither collides nor produces events from this call on, even for
    // the rest of a dispatch in progress. Re-enabling it makes touching pairs new again.
    void SetColliderEnabled(ColliderId collider, bool enabled);
    bool IsColliderEnabled(ColliderId collider) const;
    void SetColliderTrigger(ColliderId collider, bool isTrigger);
    bool IsColliderTrigger(ColliderId collider) const;
    // Pose in the body's frame (see ColliderDef::center and ::rotation).
    void SetColliderPose(ColliderId collider, Vec3 center, Quat rotation);
    // The collider's own scale on top of the body's; 0 is safe.
    void SetColliderScale(ColliderId collider, Vec3 scale);

    // Empty for an invalid handle. The reference is valid until the tag or collider changes.
    const std::string& GetColliderTag(ColliderId collider) const;
    void SetColliderTag(ColliderId collider, std::string tag);
    uint64_t GetColliderUserData(ColliderId collider) const;
    void SetColliderUserData(ColliderId collider, uint64_t userData);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wm
