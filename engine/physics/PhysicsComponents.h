// Rigid bodies and colliders as components, over PhysicsWorld. The PhysicsSystem steps the
// world at the engine's fixed 0.02 s of game time, keeps bodies and transforms in step
// (a tween or a parent moving a transform moves its body) and hands contact and trigger
// events to the behaviours of the objects involved.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace wm {

class Rigidbody;

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// What a behaviour learns about a solid contact: the other side.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // its object
    Transform* transform = nullptr;    // its object's transform (the placement node)
    Rigidbody* rigidbody = nullptr;    // its body's component, if it has one
    Vec3 point, normal, relativeVelocity;
};

// A body moved by physics (or, when kinematic, by its transform). Colliders on this object
// and its children join it. Its velocity and forces are world-space.
class Rigidbody : public Behaviour {
  public:
    float mass = 1.f;           // kg
    float drag = 0.f;           // linear drag, per second
    float angularDrag = 0.05f;  // per second
    bool useGravity = true;
    float friction = 0.6f;
    FrictionCombine frictionCombine = FrictionCombine::Average;
    float bounciness = 0.f;
    bool continuous = false;  // swept collision for small fast bodies

    bool isKinematic() const { return kinematic_; }
    void SetKinematic(bool k);
    // Changes the friction and its combine on the live body too (the fields alone count only
    // when the body is made).
    void SetFriction(float f, FrictionCombine combine = FrictionCombine::Average);
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 w);
    void AddForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 t);
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The body, created on first need. Null id outside a running physics system.
    BodyId EnsureBody();
    BodyId body() const { return body_; }

  private:
    friend class PhysicsSystem;
    BodyId body_;
    bool kinematic_ = false;
    Vec3 pendingVelocity_, pendingAngular_;
    Vec3 lastPosition_;
    Quat lastRotation_;
    Vec3 lastScale_{1, 1, 1};
};

// A solid or trigger shape. Without a Rigidbody above it, it is a fixed body of its own
// (which becomes kinematic once its transform is moved). Disabling it silences it at once.
class Collider : public Behaviour {
  public:
    bool isTrigger = false;
    Vec3 center;            // offset in the object's local space
    float friction = 0.6f;  // used when the collider is its own fixed body
    float bounciness = 0.f;

    Rigidbody* attachedRigidbody() const;
    ColliderId colliderId() const { return collider_; }
    // Applies changed settings (shape, trigger, centre) to a collider already in the world.
    void Rebuild();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  protected:
    virtual ColliderDef Shape() const = 0;

  private:
    friend class PhysicsSystem;
    void Build();
    void Release();
    ColliderId collider_;
    BodyId ownBody_;  // set when the collider is its own fixed body
    Ref<Rigidbody> owner_;
    Vec3 lastPosition_;
    Quat lastRotation_;
    Vec3 lastScale_{1, 1, 1};
};

class BoxCollider : public Collider {
  public:
    Vec3 size{1, 1, 1};  // full edge lengths, local units

  protected:
    ColliderDef Shape() const override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;

  protected:
    ColliderDef Shape() const override;
};

// Axis y.
class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.f;  // total, both caps included

  protected:
    ColliderDef Shape() const override;
};

// Axis y.
class CylinderCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 1.f;

  protected:
    ColliderDef Shape() const override;
};

// The convex hull of `points` (local units).
class ConvexCollider : public Collider {
  public:
    std::vector<Vec3> points;

  protected:
    ColliderDef Shape() const override;
};

// Owns the world; steps it once per fixed step of game time.
class PhysicsSystem : public EngineSystem {
  public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    static PhysicsSystem* Current();
    PhysicsWorld& world() { return world_; }

    void FixedStep(float dt) override;
    void BeforeSceneUnload() override {}

    // Events delivered so far (for tests and the driver).
    int contactCount() const { return contacts_; }
    int triggerCount() const { return triggers_; }

  private:
    void SyncFromTransforms();
    // Rigidbodies and colliders to sync, and the engine's lifecycle count they were listed at.
    std::vector<ObjectId> syncList_;
    uint64_t syncListEpoch_ = 0;
    const Engine* syncEngine_ = nullptr;
    bool syncListValid_ = false;
    void SyncToTransforms();
    void Dispatch(const PhysicsEvent& e);
    PhysicsWorld world_;
    std::vector<PhysicsEvent> events_;
    int contacts_ = 0, triggers_ = 0;
};

}  // namespace wm
