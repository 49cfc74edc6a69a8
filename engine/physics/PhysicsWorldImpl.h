// Internal to engine/physics (never include it from outside): the world's records, its Bullet
// pipeline and the helpers its files share. The world's files: PhysicsWorld.cpp (the pipeline,
// the world as a whole), PhysicsRebuild.cpp (a body's Bullet side kept in step with its
// record), PhysicsStep.cpp (a step and its contact events), PhysicsBodies.cpp and
// PhysicsColliders.cpp (the public calls on bodies and colliders).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/core/HandlePool.h"
#include "engine/physics/BulletShapes.h"
#include "engine/physics/PhysicsWorld.h"

namespace wm {

namespace physics_detail {

inline constexpr int kKindSolid = 0;
inline constexpr int kKindTrigger = 1;
inline constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
inline constexpr float kDefaultStep = 0.02f;

// A body's user index 3 holds its type in the low byte and its friction combine above it.
inline int PackType(BodyType type, FrictionCombine combine) {
    return int(type) | int(combine) << 8;
}
inline BodyType TypeOf(const btCollisionObject* o) { return BodyType(o->getUserIndex3() & 0xFF); }
inline FrictionCombine CombineOf(const btCollisionObject* o) {
    return FrictionCombine((o->getUserIndex3() >> 8) & 0xFF);
}

// Which pairs the broadphase may form. Objects carry (user index = body slot,
// index 2 = solid or trigger, index 3 = body type).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Bullet's dynamics world with the manifolds put into an order of our own ids before solving.
class SortedDynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void solveConstraints(btContactSolverInfo& info) override;

  private:
    struct Entry {
        int64_t lo, hi;
        int i0, i1, n;
        btPersistentManifold* m;
        auto Tie() const { return std::tie(lo, hi, i0, i1, n); }
    };

    void SortManifolds();

    std::vector<Entry> entries_;
};

bool SameTransform(const btTransform& a, const btTransform& b);
// v when it is finite and not negative; else `fallback`, with an error naming `what`.
float SanitizeNonNegative(float v, float fallback, const char* what);

}  // namespace physics_detail

using namespace physics_detail;

struct PhysicsWorld::Impl {
    // Bodies and colliders live in HandlePools, whose lowest-slot-first reuse keeps slot
    // numbers (and with them the event order) a function of which slots are in use.
    struct ColliderRec {
        bool dying = false;  // destroyed inside a dispatch; freed right after it
        uint32_t body = kNone;
        ColliderDef def{};
        std::unique_ptr<btCollisionShape> shape{};
        bool shapeDirty = true;
    };

    struct BodyRec {
        bool dying = false;  // destroyed inside a dispatch; freed right after it
        BodyType type = BodyType::Dynamic;
        FrictionCombine frictionCombine = FrictionCombine::Average;
        float mass = 1.f;
        float drag = 0.f, angularDrag = 0.f;
        bool useGravity = true, canSleep = true, continuous = false;
        Vec3 scale{1, 1, 1};
        uint64_t userData = 0;
        std::unique_ptr<btRigidBody> rb;
        std::unique_ptr<btCompoundShape> solidCompound, triggerCompound;
        std::unique_ptr<btCollisionObject> trigger;
        std::vector<uint32_t> colliders;                       // collider slots in attach order
        std::vector<uint32_t> solidChildren, triggerChildren;  // Bullet child index -> slot
        bool inWorld = false, triggerInWorld = false;
        bool dirty = false;
        btTransform lastTf;
        btVector3 preV{0, 0, 0}, preW{0, 0, 0}, preOrigin{0, 0, 0};
    };

    struct Hit {
        uint64_t key;
        uint32_t c0, c1;  // c0 belongs to the manifold's body 0
        bool trigger, c0IsTrigger;
        float dist;
        btVector3 point, normalOn1;  // normal from c1's side towards c0
        bool pushed = false;         // the solver pushed the pair apart this step
    };

    struct Touching {
        uint64_t key;
        bool trigger;
    };

    WorldDef def;
    Vec3 gravity;
    float dampingDt = kDefaultStep;
    bool locked = false;
    PhysicsEventSink sink;

    PairFilter filter;  // outlives the pair cache that points to it
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btSortedOverlappingPairCache> pairCache;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<SortedDynamicsWorld> world;

    HandlePool<BodyRec, BodyTag> bodies;
    HandlePool<ColliderRec, ColliderTag> colliders;

    std::vector<uint32_t> dirtyBodies;
    std::vector<uint32_t> pendingBodyDestroy, pendingColliderDestroy;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds;

    std::vector<Touching> touching;  // sorted by key
    std::vector<Touching> nextTouching;
    std::vector<Hit> hits;
    std::vector<PhysicsEvent> events;
    std::vector<BodyId> moved;

    explicit Impl(const WorldDef& d);
    ~Impl();

    // --- Bullet pipeline -----------------------------------------------------------------

    void CreatePipeline();
    void DestroyPipeline();

    // Called when the last body goes: a fresh Bullet world forgets every id and cache.
    void ResetPipeline();

    // --- Lookup --------------------------------------------------------------------------

    BodyRec* Body(BodyId id) {
        BodyRec* b = bodies.Get(id);
        return b && !b->dying ? b : nullptr;
    }
    const BodyRec* Body(BodyId id) const { return const_cast<Impl*>(this)->Body(id); }

    ColliderRec* Collider(ColliderId id) {
        ColliderRec* c = colliders.Get(id);
        return c && !c->dying ? c : nullptr;
    }
    const ColliderRec* Collider(ColliderId id) const {
        return const_cast<Impl*>(this)->Collider(id);
    }

    BodyId BodyHandle(uint32_t slot) const { return bodies.HandleAt(slot); }
    ColliderId ColliderHandle(uint32_t slot) const { return colliders.HandleAt(slot); }

    // Alive, enabled and on a living body: may collide and report.
    bool ColliderLive(ColliderId id) const { return Collider(id) && ColliderLive(id.Slot()); }
    bool ColliderLive(uint32_t slot) const {
        if (!colliders.Used(slot)) return false;
        const ColliderRec& c = colliders.At(slot);
        if (c.dying || !c.def.enabled) return false;
        return bodies.Used(c.body) && !bodies.At(c.body).dying;
    }

    void MarkDirty(uint32_t slot) {
        BodyRec& b = bodies.At(slot);
        if (b.dirty) return;
        b.dirty = true;
        dirtyBodies.push_back(slot);
    }

    // Forgets every touching pair of a collider without reporting it (disabled or gone).
    void ForgetPairs(uint32_t colliderSlot) {
        std::erase_if(touching, [colliderSlot](const Touching& t) {
            return uint32_t(t.key >> 32) == colliderSlot ||
                   uint32_t(t.key & 0xffffffffu) == colliderSlot;
        });
    }

    // --- Bodies --------------------------------------------------------------------------

    btVector3 GravityFor(const BodyRec& b) const;
    void ApplyDamping(BodyRec& b);
    btVector3 ComputeInertia(const BodyRec& b) const;

    // Flags, mass and activation for the body's type. The body is out of the world here.
    void ApplyType(BodyRec& b, uint32_t slot);
    void RemoveFromWorld(BodyRec& b);

    // Wakes every body paired with this object (a static or kinematic body that changed).
    void WakePairsOf(btCollisionObject* obj);
    void WakeAfterChange(BodyRec& b);
    btTransform ChildTransform(const BodyRec& b, const ColliderRec& c) const;
    static bool IsIdentity(const btTransform& t);

    // The body-level shape for a set of colliders: the collider's own shape when it is alone
    // and sits at the origin, a compound otherwise (empty when there is none).
    btCollisionShape* BuildShape(const BodyRec& b, const std::vector<uint32_t>& set,
                                 std::unique_ptr<btCompoundShape>& compound);
    void SetupContinuous(BodyRec& b);

    // Rebuilds a body's Bullet shapes after collider or type changes and puts it in the world.
    void RebuildBody(uint32_t slot);
    void Sync();
    void FreeCollider(uint32_t cs);
    void FreeBody(uint32_t slot);
    void DetachCollider(uint32_t cs);
    void FlushPending();
    void SetDampingStep(float dt);

    // --- Step ----------------------------------------------------------------------------

    void BeforeStep();
    void CollectMoved();
    uint32_t ChildCollider(const btCollisionObject* o, int index) const;
    btVector3 SurfaceVelocity(uint32_t colliderSlot, const btVector3& p) const;
    void CollectHits();
    PhysicsEvent MakeEvent(PhysicsEventType type, uint32_t a, uint32_t b) const;
    PhysicsEvent BeginEvent(const Hit& h) const;
    PhysicsEvent EndEvent(const Touching& t) const;

    // Compares this step's touching pairs with the last step's; both lists are sorted, so
    // the events come out in pair order.
    void DiffPairs();
    void Dispatch();
    void Step(float dt);
};

}  // namespace wm
