#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/physics/BulletShapes.h"

// How the world stays deterministic: Bullet is run single-threaded with a sorted pair cache
// (the pair list is sorted by proxy id and pruned completely every step, so it never depends
// on the broadphase tree's shape, which Bullet reorganizes by comparing node addresses), and
// the contact manifolds are sorted by our own ids before the solver walks them. Slots are
// handed out lowest first, and an emptied world starts Bullet afresh, so a rebuilt scene runs
// exactly like a new one.

namespace wm {

using namespace physics_detail;

namespace {

constexpr int kKindSolid = 0;
constexpr int kKindTrigger = 1;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// A new pair counts as touching once its surfaces are this close (metres), or once the solver
// pushed it apart: a fast body can be turned back by a point still a centimetre or two away
// (a ball glancing off a walking animal), and it never comes closer. Bullet keeps contact
// points up to 2 cm apart; a pair stays touching while any remain.
constexpr float kBeginDistance = 0.01f;
constexpr float kDefaultStep = 0.02f;

// A body's user index 3 holds its type in the low byte and its friction combine above it.
int PackType(BodyType type, FrictionCombine combine) { return int(type) | int(combine) << 8; }
BodyType TypeOf(const btCollisionObject* o) { return BodyType(o->getUserIndex3() & 0xFF); }
FrictionCombine CombineOf(const btCollisionObject* o) {
    return FrictionCombine((o->getUserIndex3() >> 8) & 0xFF);
}

// Both bodies' material, by the stronger of their combine modes (a game engine's default is
// the average).
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    btScalar fa = a->getFriction(), fb = b->getFriction();
    switch (std::max(CombineOf(a), CombineOf(b))) {
        case FrictionCombine::Minimum:
            return std::min(fa, fb);
        case FrictionCombine::Multiply:
            return fa * fb;
        case FrictionCombine::Maximum:
            return std::max(fa, fb);
        case FrictionCombine::Average:
            break;
    }
    return (fa + fb) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

void InstallCombiners() {
    static std::once_flag once;
    std::call_once(once, [] {
        gCalculateCombinedFrictionCallback = &CombinedFriction;
        gCalculateCombinedRestitutionCallback = &AverageRestitution;
    });
}

// Which pairs the broadphase may form. Objects carry (user index = body slot,
// index 2 = solid or trigger, index 3 = body type).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!o0 || !o1 || o0->getUserIndex() == o1->getUserIndex()) return false;
        const bool trig0 = o0->getUserIndex2() == kKindTrigger;
        const bool trig1 = o1->getUserIndex2() == kKindTrigger;
        if (trig0 && trig1) return false;
        const auto t0 = TypeOf(o0);
        const auto t1 = TypeOf(o1);
        if (t0 == BodyType::Static && t1 == BodyType::Static) return false;
        if (!trig0 && !trig1) return t0 == BodyType::Dynamic || t1 == BodyType::Dynamic;
        return true;
    }
};

int64_t ObjectKey(const btCollisionObject* o) {
    return int64_t(o->getUserIndex()) * 2 + o->getUserIndex2();
}

// Bullet's dynamics world with the manifolds put into an order of our own ids before solving.
class SortedDynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void solveConstraints(btContactSolverInfo& info) override {
        SortManifolds();
        btDiscreteDynamicsWorld::solveConstraints(info);
    }

  private:
    struct Entry {
        int64_t lo, hi;
        int i0, i1, n;
        btPersistentManifold* m;
        auto Tie() const { return std::tie(lo, hi, i0, i1, n); }
    };

    void SortManifolds() {
        btDispatcher* d = getDispatcher();
        const int count = d->getNumManifolds();
        if (count < 2) return;
        btPersistentManifold** arr = d->getInternalManifoldPointer();
        entries_.clear();
        for (int i = 0; i < count; ++i) {
            btPersistentManifold* m = arr[i];
            int64_t k0 = ObjectKey(m->getBody0()), k1 = ObjectKey(m->getBody1());
            int i0 = -2, i1 = -2;
            if (m->getNumContacts() > 0) {
                i0 = m->getContactPoint(0).m_index0;
                i1 = m->getContactPoint(0).m_index1;
            }
            if (k0 > k1) {
                std::swap(k0, k1);
                std::swap(i0, i1);
            }
            entries_.push_back({k0, k1, i0, i1, m->getNumContacts(), m});
        }
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.Tie() < b.Tie(); });
        for (int i = 0; i < count; ++i) {
            arr[i] = entries_[size_t(i)].m;
            arr[i]->m_index1a = i;  // the dispatcher releases manifolds by this index
        }
    }

    std::vector<Entry> entries_;
};

bool SameTransform(const btTransform& a, const btTransform& b) {
    const btVector3 &oa = a.getOrigin(), &ob = b.getOrigin();
    if (oa.x() != ob.x() || oa.y() != ob.y() || oa.z() != ob.z()) return false;
    for (int r = 0; r < 3; ++r) {
        const btVector3 &ra = a.getBasis()[r], &rb = b.getBasis()[r];
        if (ra.x() != rb.x() || ra.y() != rb.y() || ra.z() != rb.z()) return false;
    }
    return true;
}

// Bullet's damping d scales velocity by (1 - d)^dt; a drag c scales it by 1 / (1 + c dt).
float DampingFor(float drag, float dt) {
    if (!(drag > 0.f)) return 0.f;
    float perStep = 1.f / (1.f + drag * dt);
    return std::clamp(1.f - std::pow(perStep, 1.f / dt), 0.f, 1.f);
}

float SanitizeNonNegative(float v, float fallback, const char* what) {
    if (Finite(v) && v >= 0.f) return v;
    Debug::LogErrorf("physics: {} must be finite and not negative (got {}); using {}", what, v,
                     fallback);
    return fallback;
}

}  // namespace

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

    explicit Impl(const WorldDef& d) : def(d), gravity(d.gravity) {
        InstallCombiners();
        if (!Finite(gravity)) {
            Debug::LogError("physics: gravity must be finite; using (0, -9.81, 0)");
            gravity = {0, -9.81f, 0};
        }
        def.solverIterations = std::clamp(def.solverIterations, 1, 100);
        def.sleepLinearSpeed = SanitizeNonNegative(def.sleepLinearSpeed, 0.1f, "sleep speed");
        def.sleepAngularSpeed = SanitizeNonNegative(def.sleepAngularSpeed, 0.1f, "sleep speed");
        CreatePipeline();
    }

    ~Impl() {
        bodies.ForEach([&](BodyId, BodyRec& b) { RemoveFromWorld(b); });
        DestroyPipeline();
    }

    // --- Bullet pipeline -----------------------------------------------------------------

    void CreatePipeline() {
        // Bullet's default pools hold 4096 contact manifolds and pair algorithms (4.4 MB); a
        // level touches a few hundred pairs at most, and past the pool Bullet uses the heap.
        btDefaultCollisionConstructionInfo pools;
        pools.m_defaultMaxPersistentManifoldPoolSize = 512;
        pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        config = std::make_unique<btDefaultCollisionConfiguration>(pools);
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        pairCache = std::make_unique<btSortedOverlappingPairCache>();
        pairCache->setOverlapFilterCallback(&filter);
        broadphase = std::make_unique<btDbvtBroadphase>(pairCache.get());
        // Stretch moving boxes ahead along their motion: fewer tree updates for the movers,
        // which cost more than the few extra pairs (about a fifth of a step in the bench).
        broadphase->setVelocityPrediction(0.5f);
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<SortedDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), config.get());
        world->setGravity(ToBt(gravity));
        // Sleeping and static objects keep their boxes; we refresh them when we move them.
        world->setForceUpdateAllAabbs(false);
        world->getSolverInfo().m_numIterations = def.solverIterations;
        // Push overlaps apart by position only, however shallow: by default Bullet turns a
        // shallow overlap into velocity, and a fast ball then bounces off a wall it should
        // stop at.
        world->getSolverInfo().m_splitImpulsePenetrationThreshold = 1.f;
        world->getDispatchInfo().m_deterministicOverlappingPairs = true;
    }

    void DestroyPipeline() {
        world.reset();
        solver.reset();
        broadphase.reset();
        pairCache.reset();
        dispatcher.reset();
        config.reset();
    }

    // Called when the last body goes: a fresh Bullet world forgets every id and cache.
    void ResetPipeline() {
        DestroyPipeline();
        retiredShapes.clear();
        retiredCompounds.clear();
        touching.clear();
        dirtyBodies.clear();
        CreatePipeline();
    }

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

    btVector3 GravityFor(const BodyRec& b) const {
        return b.type == BodyType::Dynamic && b.useGravity ? ToBt(gravity) : btVector3(0, 0, 0);
    }

    void ApplyDamping(BodyRec& b) {
        b.rb->setDamping(DampingFor(b.drag, dampingDt), DampingFor(b.angularDrag, dampingDt));
    }

    btVector3 ComputeInertia(const BodyRec& b) const {
        const btCollisionShape* shape = b.rb->getCollisionShape();
        btVector3 inertia(0, 0, 0);
        if (b.solidChildren.empty() || !shape) {
            float i = b.mass / 6.f;  // a unit cube: a body without solid colliders still turns
            return {i, i, i};
        }
        if (!b.solidCompound) {
            shape->calculateLocalInertia(b.mass, inertia);
        } else {
            // Share the mass by volume; each child's inertia turned into the body frame and
            // moved by the parallel-axis rule (the diagonal of the tensor is kept).
            const btCompoundShape& cs = *b.solidCompound;
            float total = 0.f;
            for (int i = 0; i < cs.getNumChildShapes(); ++i)
                total += ShapeVolume(*cs.getChildShape(i));
            for (int i = 0; i < cs.getNumChildShapes(); ++i) {
                const btCollisionShape* child = cs.getChildShape(i);
                float m = b.mass * ShapeVolume(*child) / total;
                btVector3 local;
                child->calculateLocalInertia(m, local);
                const btTransform& t = cs.getChildTransform(i);
                const btMatrix3x3& r = t.getBasis();
                const btVector3& d = t.getOrigin();
                for (int k = 0; k < 3; ++k) {
                    float rot = r[k].x() * r[k].x() * local.x() + r[k].y() * r[k].y() * local.y() +
                                r[k].z() * r[k].z() * local.z();
                    float shift = m * (d.length2() - d[k] * d[k]);
                    inertia[k] += rot + shift;
                }
            }
        }
        const float floor = b.mass * 1e-7f;
        return {std::max(inertia.x(), floor), std::max(inertia.y(), floor),
                std::max(inertia.z(), floor)};
    }

    // Flags, mass and activation for the body's type. The body is out of the world here.
    void ApplyType(BodyRec& b, uint32_t slot) {
        btRigidBody& rb = *b.rb;
        int flags = rb.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        switch (b.type) {
            case BodyType::Static:
                rb.setMassProps(0.f, btVector3(0, 0, 0));
                rb.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
                rb.forceActivationState(ISLAND_SLEEPING);
                break;
            case BodyType::Kinematic:
                rb.setMassProps(0.f, btVector3(0, 0, 0));
                rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
                rb.forceActivationState(DISABLE_DEACTIVATION);
                break;
            case BodyType::Dynamic:
                rb.setMassProps(b.mass, ComputeInertia(b));
                rb.setCollisionFlags(flags);
                rb.forceActivationState(b.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
                rb.setDeactivationTime(0.f);
                break;
        }
        rb.updateInertiaTensor();
        rb.setGravity(GravityFor(b));
        rb.setUserIndex(int(slot));
        rb.setUserIndex2(kKindSolid);
        rb.setUserIndex3(PackType(b.type, b.frictionCombine));
        if (b.trigger) b.trigger->setUserIndex3(PackType(b.type, b.frictionCombine));
    }

    void RemoveFromWorld(BodyRec& b) {
        if (b.inWorld) world->removeRigidBody(b.rb.get());
        if (b.triggerInWorld) world->removeCollisionObject(b.trigger.get());
        b.inWorld = b.triggerInWorld = false;
    }

    // Wakes every body paired with this object (a static or kinematic body that changed).
    void WakePairsOf(btCollisionObject* obj) {
        btBroadphaseProxy* h = obj ? obj->getBroadphaseHandle() : nullptr;
        if (!h) return;
        btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            btBroadphaseProxy* other = pairs[i].m_pProxy0 == h   ? pairs[i].m_pProxy1
                                       : pairs[i].m_pProxy1 == h ? pairs[i].m_pProxy0
                                                                 : nullptr;
            if (!other) continue;
            static_cast<btCollisionObject*>(other->m_clientObject)->activate();
        }
    }

    void WakeAfterChange(BodyRec& b) {
        if (b.type == BodyType::Dynamic) {
            b.rb->activate(true);
        } else {
            if (b.inWorld) WakePairsOf(b.rb.get());
            if (b.triggerInWorld) WakePairsOf(b.trigger.get());
        }
    }

    btTransform ChildTransform(const BodyRec& b, const ColliderRec& c) const {
        Vec3 o{c.def.center.x * b.scale.x, c.def.center.y * b.scale.y, c.def.center.z * b.scale.z};
        return btTransform(ToBt(c.def.rotation), ToBt(o));
    }

    static bool IsIdentity(const btTransform& t) {
        btTransform id;
        id.setIdentity();
        return SameTransform(t, id);
    }

    // The body-level shape for a set of colliders: the collider's own shape when it is alone
    // and sits at the origin, a compound otherwise (empty when there is none).
    btCollisionShape* BuildShape(const BodyRec& b, const std::vector<uint32_t>& set,
                                 std::unique_ptr<btCompoundShape>& compound) {
        if (compound) retiredCompounds.push_back(std::move(compound));
        if (set.size() == 1) {
            const ColliderRec& c = colliders.At(set[0]);
            if (IsIdentity(ChildTransform(b, c))) return c.shape.get();
        }
        compound = std::make_unique<btCompoundShape>(set.size() > 8, int(set.size()));
        for (uint32_t cs : set) {
            const ColliderRec& c = colliders.At(cs);
            compound->addChildShape(ChildTransform(b, c), c.shape.get());
        }
        return compound.get();
    }

    void SetupContinuous(BodyRec& b) {
        if (!b.continuous || b.type != BodyType::Dynamic || b.solidChildren.empty()) {
            b.rb->setCcdMotionThreshold(0.f);
            b.rb->setCcdSweptSphereRadius(0.f);
            return;
        }
        btTransform id;
        id.setIdentity();
        btVector3 lo, hi;
        b.rb->getCollisionShape()->getAabb(id, lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        float r = std::max(std::min({half.x(), half.y(), half.z()}), kMinDimension);
        b.rb->setCcdMotionThreshold(r * 0.5f);
        b.rb->setCcdSweptSphereRadius(r * 0.4f);
    }

    // Rebuilds a body's Bullet shapes after collider or type changes and puts it in the world.
    void RebuildBody(uint32_t slot) {
        if (!bodies.Used(slot)) return;  // freed since it was marked
        BodyRec& b = bodies.At(slot);
        b.dirty = false;
        if (b.dying) return;

        for (uint32_t cs : b.colliders) {
            ColliderRec& c = colliders.At(cs);
            if (!c.shapeDirty) continue;
            if (c.shape) retiredShapes.push_back(std::move(c.shape));
            Vec3 s{b.scale.x * c.def.scale.x, b.scale.y * c.def.scale.y, b.scale.z * c.def.scale.z};
            c.shape = MakeShape(c.def, s);
            c.shapeDirty = false;
        }
        b.solidChildren.clear();
        b.triggerChildren.clear();
        for (uint32_t cs : b.colliders) {
            const ColliderRec& c = colliders.At(cs);
            if (!c.def.enabled || !c.shape) continue;
            (c.def.isTrigger ? b.triggerChildren : b.solidChildren).push_back(cs);
        }

        // Solid part: the rigid body itself.
        btCollisionShape* solid = BuildShape(b, b.solidChildren, b.solidCompound);
        b.rb->setCollisionShape(solid);
        if (b.inWorld) {
            pairCache->cleanProxyFromPairs(b.rb->getBroadphaseHandle(), dispatcher.get());
            if (b.type == BodyType::Dynamic) {
                b.rb->setMassProps(b.mass, ComputeInertia(b));
                b.rb->updateInertiaTensor();
            }
            world->updateSingleAabb(b.rb.get());
        } else {
            ApplyType(b, slot);
            world->addRigidBody(b.rb.get(), 1, -1);
            // addRigidBody sets world gravity on dynamic bodies; ours may differ.
            b.rb->setGravity(GravityFor(b));
            b.inWorld = true;
        }
        SetupContinuous(b);

        // Trigger part: a collision object of its own that follows the body.
        if (b.triggerChildren.empty()) {
            if (b.trigger) {
                if (b.triggerInWorld) world->removeCollisionObject(b.trigger.get());
                b.triggerInWorld = false;
                b.trigger.reset();
                if (b.triggerCompound) retiredCompounds.push_back(std::move(b.triggerCompound));
            }
        } else {
            btCollisionShape* trig = BuildShape(b, b.triggerChildren, b.triggerCompound);
            if (!b.trigger) {
                b.trigger = std::make_unique<btCollisionObject>();
                b.trigger->setUserIndex(int(slot));
                b.trigger->setUserIndex2(kKindTrigger);
            }
            btCollisionObject& t = *b.trigger;
            t.setUserIndex3(PackType(b.type, b.frictionCombine));
            t.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                (b.type == BodyType::Static
                                     ? btCollisionObject::CF_STATIC_OBJECT
                                     : btCollisionObject::CF_KINEMATIC_OBJECT));
            // Always checked, so a trigger sees bodies that sleep inside it.
            t.forceActivationState(DISABLE_DEACTIVATION);
            t.setWorldTransform(b.rb->getWorldTransform());
            t.setCollisionShape(trig);
            if (b.triggerInWorld) {
                pairCache->cleanProxyFromPairs(t.getBroadphaseHandle(), dispatcher.get());
                world->updateSingleAabb(&t);
            } else {
                world->addCollisionObject(&t, 1, -1);
                b.triggerInWorld = true;
            }
        }
        WakeAfterChange(b);
    }

    void Sync() {
        // A rebuild may mark nothing new, but iterate by index: the list may not grow here.
        for (size_t i = 0; i < dirtyBodies.size(); ++i) RebuildBody(dirtyBodies[i]);
        dirtyBodies.clear();
        retiredShapes.clear();
        retiredCompounds.clear();
    }

    void FreeCollider(uint32_t cs) {
        ColliderRec& c = colliders.At(cs);
        ForgetPairs(cs);
        if (c.shape) retiredShapes.push_back(std::move(c.shape));
        colliders.Destroy(colliders.HandleAt(cs));
    }

    void FreeBody(uint32_t slot) {
        BodyRec& b = bodies.At(slot);
        RemoveFromWorld(b);
        for (uint32_t cs : b.colliders) FreeCollider(cs);
        bodies.Destroy(bodies.HandleAt(slot));
        if (bodies.Live() == 0) ResetPipeline();
    }

    void DetachCollider(uint32_t cs) {
        ColliderRec& c = colliders.At(cs);
        BodyRec& b = bodies.At(c.body);
        std::erase(b.colliders, cs);
        MarkDirty(c.body);
        FreeCollider(cs);
    }

    void FlushPending() {
        for (uint32_t cs : pendingColliderDestroy) {
            if (colliders.Used(cs) && colliders.At(cs).dying) DetachCollider(cs);
        }
        pendingColliderDestroy.clear();
        for (uint32_t slot : pendingBodyDestroy) {
            if (bodies.Used(slot) && bodies.At(slot).dying) FreeBody(slot);
        }
        pendingBodyDestroy.clear();
    }

    void SetDampingStep(float dt) {
        if (dt == dampingDt) return;
        dampingDt = dt;
        bodies.ForEach([&](BodyId, BodyRec& b) { ApplyDamping(b); });
    }

    // --- Step ----------------------------------------------------------------------------

    void BeforeStep() {
        bodies.ForEach([](BodyId, BodyRec& b) {
            if (!b.inWorld) return;
            const btRigidBody& rb = *b.rb;
            b.preV = rb.getLinearVelocity();
            b.preW = rb.getAngularVelocity();
            b.preOrigin = rb.getWorldTransform().getOrigin();
            if (b.trigger && b.type != BodyType::Static)
                b.trigger->setWorldTransform(rb.getWorldTransform());
        });
    }

    void CollectMoved() {
        moved.clear();
        bodies.ForEach([&](BodyId id, BodyRec& b) {
            if (!b.inWorld || b.type != BodyType::Dynamic) return;
            const btTransform& tf = b.rb->getWorldTransform();
            if (SameTransform(tf, b.lastTf)) return;
            b.lastTf = tf;
            moved.push_back(id);
        });
    }

    uint32_t ChildCollider(const btCollisionObject* o, int index) const {
        int slot = o->getUserIndex();
        if (slot < 0 || !bodies.Used(uint32_t(slot))) return kNone;
        const BodyRec& b = bodies.At(uint32_t(slot));
        const auto& list = o->getUserIndex2() == kKindTrigger ? b.triggerChildren : b.solidChildren;
        size_t i = index < 0 ? 0 : size_t(index);
        return i < list.size() ? list[i] : kNone;
    }

    btVector3 SurfaceVelocity(uint32_t colliderSlot, const btVector3& p) const {
        const BodyRec& b = bodies.At(colliders.At(colliderSlot).body);
        switch (b.type) {
            case BodyType::Static:
                return {0, 0, 0};
            case BodyType::Kinematic: {
                const btRigidBody& rb = *b.rb;
                return rb.getLinearVelocity() +
                       rb.getAngularVelocity().cross(p - rb.getWorldTransform().getOrigin());
            }
            case BodyType::Dynamic:
                return b.preV + b.preW.cross(p - b.preOrigin);
        }
        return {0, 0, 0};
    }

    void CollectHits() {
        hits.clear();
        const int count = dispatcher->getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            const int n = m->getNumContacts();
            if (n == 0) continue;
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            const bool t0 = o0->getUserIndex2() == kKindTrigger;
            const bool t1 = o1->getUserIndex2() == kKindTrigger;
            for (int j = 0; j < n; ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                uint32_t c0 = ChildCollider(o0, p.m_index0);
                uint32_t c1 = ChildCollider(o1, p.m_index1);
                if (c0 == kNone || c1 == kNone || c0 == c1) continue;
                uint32_t lo = std::min(c0, c1), hi = std::max(c0, c1);
                hits.push_back({(uint64_t(lo) << 32) | hi, c0, c1, t0 || t1, t0, p.getDistance(),
                                (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f,
                                p.m_normalWorldOnB, p.getAppliedImpulse() > 0.f});
            }
        }
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            return a.key != b.key ? a.key < b.key : a.dist < b.dist;
        });
        // The closest point stands for its pair; a push anywhere on the pair counts for it.
        for (size_t i = 0, first = 0; i < hits.size(); ++i) {
            if (hits[i].key != hits[first].key) first = i;
            hits[first].pushed = hits[first].pushed || hits[i].pushed;
        }
        hits.erase(std::unique(hits.begin(), hits.end(),
                               [](const Hit& a, const Hit& b) { return a.key == b.key; }),
                   hits.end());
    }

    PhysicsEvent MakeEvent(PhysicsEventType type, uint32_t a, uint32_t b) const {
        PhysicsEvent e;
        e.type = type;
        e.a = ColliderHandle(a);
        e.b = ColliderHandle(b);
        e.bodyA = BodyHandle(colliders.At(a).body);
        e.bodyB = BodyHandle(colliders.At(b).body);
        e.userDataA = colliders.At(a).def.userData;
        e.userDataB = colliders.At(b).def.userData;
        e.bodyUserDataA = bodies.At(colliders.At(a).body).userData;
        e.bodyUserDataB = bodies.At(colliders.At(b).body).userData;
        return e;
    }

    PhysicsEvent BeginEvent(const Hit& h) const {
        if (h.trigger) {
            uint32_t trig = h.c0IsTrigger ? h.c0 : h.c1;
            uint32_t other = h.c0IsTrigger ? h.c1 : h.c0;
            return MakeEvent(PhysicsEventType::TriggerEnter, trig, other);
        }
        uint32_t a = std::min(h.c0, h.c1), b = std::max(h.c0, h.c1);
        PhysicsEvent e = MakeEvent(PhysicsEventType::ContactBegin, a, b);
        btVector3 n = a == h.c0 ? h.normalOn1 : -h.normalOn1;
        e.point = FromBt(h.point);
        e.normal = FromBt(n);
        e.relativeVelocity = FromBt(SurfaceVelocity(a, h.point) - SurfaceVelocity(b, h.point));
        return e;
    }

    PhysicsEvent EndEvent(const Touching& t) const {
        uint32_t lo = uint32_t(t.key >> 32), hi = uint32_t(t.key & 0xffffffffu);
        if (!t.trigger) return MakeEvent(PhysicsEventType::ContactEnd, lo, hi);
        bool loIsTrigger = colliders.At(lo).def.isTrigger;
        return loIsTrigger ? MakeEvent(PhysicsEventType::TriggerExit, lo, hi)
                           : MakeEvent(PhysicsEventType::TriggerExit, hi, lo);
    }

    // Compares this step's touching pairs with the last step's; both lists are sorted, so
    // the events come out in pair order.
    void DiffPairs() {
        events.clear();
        nextTouching.clear();
        size_t i = 0, j = 0;
        while (i < hits.size() || j < touching.size()) {
            const bool takeHit =
                j == touching.size() || (i < hits.size() && hits[i].key < touching[j].key);
            const bool takePrev =
                i == hits.size() || (j < touching.size() && touching[j].key < hits[i].key);
            if (takeHit) {
                const Hit& h = hits[i++];
                if ((h.dist <= kBeginDistance || h.pushed) && ColliderLive(h.c0) &&
                    ColliderLive(h.c1)) {
                    events.push_back(BeginEvent(h));
                    nextTouching.push_back({h.key, h.trigger});
                }
            } else if (takePrev) {
                const Touching& t = touching[j++];
                uint32_t lo = uint32_t(t.key >> 32), hi = uint32_t(t.key & 0xffffffffu);
                if (ColliderLive(lo) && ColliderLive(hi)) events.push_back(EndEvent(t));
            } else {
                nextTouching.push_back(touching[j]);
                ++i;
                ++j;
            }
        }
        touching.swap(nextTouching);
    }

    void Dispatch() {
        if (events.empty()) return;
        PhysicsEventSink local = sink;  // the sink may replace itself while it runs
        locked = true;
        struct Unlock {
            bool& flag;
            ~Unlock() { flag = false; }
        } unlock{locked};
        for (const PhysicsEvent& e : events) {
            if (!ColliderLive(e.a) || !ColliderLive(e.b)) continue;
            if (local) local(e);
        }
    }

    void Step(float dt) {
        Sync();
        SetDampingStep(dt);
        BeforeStep();
        world->stepSimulation(dt, 0, dt);
        CollectMoved();
        CollectHits();
        DiffPairs();
        Dispatch();
        locked = false;
        FlushPending();
    }
};

// --- PhysicsWorld ------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const WorldDef& def) : impl_(std::make_unique<Impl>(def)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) {
    if (impl_->locked) {
        Debug::LogError("physics: Step called from inside an event callback; ignored");
        return;
    }
    if (!Finite(dt) || dt < 0.f) {
        Debug::LogErrorf("physics: step length must be finite and positive (got {}); ignored", dt);
        return;
    }
    if (dt == 0.f) return;
    impl_->Step(dt);
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
    if (!Finite(gravity)) {
        Debug::LogError("physics: gravity must be finite; ignored");
        return;
    }
    impl_->gravity = gravity;
    impl_->world->setGravity(ToBt(gravity));
    impl_->bodies.ForEach([&](BodyId, Impl::BodyRec& b) {
        if (b.type != BodyType::Dynamic) return;
        b.rb->setGravity(impl_->GravityFor(b));
        b.rb->activate(true);
    });
}

Vec3 PhysicsWorld::GetGravity() const { return impl_->gravity; }

void PhysicsWorld::SetEventSink(PhysicsEventSink sink) { impl_->sink = std::move(sink); }
bool PhysicsWorld::IsLocked() const { return impl_->locked; }

void PhysicsWorld::Clear() {
    Impl& w = *impl_;
    if (w.locked) {
        Debug::LogError("physics: Clear called from inside an event callback; ignored");
        return;
    }
    w.bodies.ForEach([&](BodyId, Impl::BodyRec& b) { w.RemoveFromWorld(b); });
    w.bodies.Clear();
    w.colliders.ForEach([&](ColliderId, Impl::ColliderRec& c) {
        if (c.shape) w.retiredShapes.push_back(std::move(c.shape));
    });
    w.colliders.Clear();
    w.pendingBodyDestroy.clear();
    w.pendingColliderDestroy.clear();
    w.moved.clear();
    w.ResetPipeline();
}

size_t PhysicsWorld::BodyCount() const { return impl_->bodies.Live(); }
size_t PhysicsWorld::ColliderCount() const { return impl_->colliders.Live(); }
const std::vector<BodyId>& PhysicsWorld::MovedBodies() const { return impl_->moved; }

// --- Bodies --------------------------------------------------------------------------------

BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
    Impl& w = *impl_;
    const BodyId id = w.bodies.Create({});
    const uint32_t slot = id.Slot();
    Impl::BodyRec& b = w.bodies.At(slot);
    b.type = def.type;
    if (b.type != BodyType::Static && b.type != BodyType::Kinematic &&
        b.type != BodyType::Dynamic) {
        Debug::LogErrorf("physics: unknown body type {}; using dynamic", int(def.type));
        b.type = BodyType::Dynamic;
    }
    b.mass = def.mass;
    if (!Finite(b.mass) || !(b.mass > 0.f)) {
        if (b.type == BodyType::Dynamic)
            Debug::LogErrorf("physics: body mass must be positive (got {}); using 1", def.mass);
        b.mass = 1.f;
    }
    b.drag = SanitizeNonNegative(def.drag, 0.f, "drag");
    b.angularDrag = SanitizeNonNegative(def.angularDrag, 0.05f, "angular drag");
    b.useGravity = def.useGravity;
    b.canSleep = def.canSleep;
    b.continuous = def.continuous;
    b.scale = Finite(def.scale) ? def.scale : Vec3::one();
    b.userData = def.userData;
    b.frictionCombine = def.frictionCombine <= FrictionCombine::Maximum ? def.frictionCombine
                                                                        : FrictionCombine::Average;

    Vec3 pos = def.position;
    if (!Finite(pos)) {
        Debug::LogError("physics: body position must be finite; using the origin");
        pos = {};
    }
    btTransform tf(ToBt(SanitizeRotation(def.rotation)), ToBt(pos));
    btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, nullptr);
    info.m_startWorldTransform = tf;
    info.m_friction = SanitizeNonNegative(def.friction, 0.6f, "friction");
    info.m_restitution =
        std::clamp(SanitizeNonNegative(def.bounciness, 0.f, "bounciness"), 0.f, 1.f);
    info.m_linearSleepingThreshold = w.def.sleepLinearSpeed;
    info.m_angularSleepingThreshold = w.def.sleepAngularSpeed;
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.rb->setLinearFactor(ToBt(Finite(def.linearFactor) ? def.linearFactor : Vec3::one()));
    b.rb->setAngularFactor(ToBt(Finite(def.angularFactor) ? def.angularFactor : Vec3::one()));
    w.ApplyDamping(b);
    w.ApplyType(b, slot);
    if (b.type == BodyType::Dynamic) {
        if (Finite(def.velocity)) b.rb->setLinearVelocity(ToBt(def.velocity));
        if (Finite(def.angularVelocity)) b.rb->setAngularVelocity(ToBt(def.angularVelocity));
    }
    b.lastTf = tf;
    w.MarkDirty(slot);
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    Impl& w = *impl_;
    Impl::BodyRec* b = w.Body(id);
    if (!b) return;
    uint32_t slot = id.Slot();
    if (w.locked) {
        b->dying = true;
        for (uint32_t cs : b->colliders) {
            w.colliders.At(cs).dying = true;
            w.ForgetPairs(cs);
        }
        w.pendingBodyDestroy.push_back(slot);
        return;
    }
    w.FreeBody(slot);
}

bool PhysicsWorld::IsValid(BodyId id) const { return impl_->Body(id) != nullptr; }

BodyType PhysicsWorld::GetBodyType(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b ? b->type : BodyType::Static;
}

void PhysicsWorld::SetBodyType(BodyId id, BodyType type) {
    Impl& w = *impl_;
    Impl::BodyRec* b = w.Body(id);
    if (!b || b->type == type) return;
    if (type != BodyType::Static && type != BodyType::Kinematic && type != BodyType::Dynamic) {
        Debug::LogErrorf("physics: unknown body type {}; ignored", int(type));
        return;
    }
    b->type = type;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->clearForces();
    // The pose stands: a kinematic body starts from here without a jump in velocity.
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    b->lastTf = b->rb->getWorldTransform();
    if (b->inWorld) {
        // Out of the world now, so the type's flags can be set; back in at the next step.
        w.RemoveFromWorld(*b);
    }
    w.ApplyType(*b, id.Slot());
    w.MarkDirty(id.Slot());
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    const auto* b = impl_->Body(id);
    if (!b || b->type == BodyType::Static) return;
    SetBodyType(id, kinematic ? BodyType::Kinematic : BodyType::Dynamic);
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b && b->type == BodyType::Kinematic;
}

Vec3 PhysicsWorld::GetPosition(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b ? FromBt(b->rb->getWorldTransform().getOrigin()) : Vec3{};
}

Quat PhysicsWorld::GetRotation(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b ? FromBt(b->rb->getWorldTransform().getRotation()) : Quat::identity();
}

void PhysicsWorld::SetTransform(BodyId id, Vec3 position, Quat rotation) {
    Impl& w = *impl_;
    Impl::BodyRec* b = w.Body(id);
    if (!b) return;
    if (!Finite(position)) {
        Debug::LogError("physics: body position must be finite; ignored");
        return;
    }
    btTransform tf(ToBt(SanitizeRotation(rotation)), ToBt(position));
    btRigidBody& rb = *b->rb;
    rb.setWorldTransform(tf);
    rb.setInterpolationWorldTransform(tf);
    b->lastTf = tf;
    if (b->trigger) b->trigger->setWorldTransform(tf);
    if (b->type == BodyType::Dynamic) {
        rb.activate(true);
        return;
    }
    // Static and kinematic bodies keep boxes that only we refresh.
    if (b->inWorld) w.world->updateSingleAabb(&rb);
    if (b->triggerInWorld) w.world->updateSingleAabb(b->trigger.get());
    w.WakeAfterChange(*b);
}

void PhysicsWorld::SetPosition(BodyId id, Vec3 position) {
    SetTransform(id, position, GetRotation(id));
}

void PhysicsWorld::SetRotation(BodyId id, Quat rotation) {
    SetTransform(id, GetPosition(id), rotation);
}

void PhysicsWorld::MoveKinematic(BodyId id, Vec3 position, Quat rotation) {
    Impl::BodyRec* b = impl_->Body(id);
    if (!b) return;
    if (b->type != BodyType::Kinematic) {
        SetTransform(id, position, rotation);
        return;
    }
    if (!Finite(position)) {
        Debug::LogError("physics: kinematic target must be finite; ignored");
        return;
    }
    // Only the current pose changes; the step derives velocity from the old one.
    b->rb->setWorldTransform(btTransform(ToBt(SanitizeRotation(rotation)), ToBt(position)));
}

Vec3 PhysicsWorld::GetVelocity(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b && b->type != BodyType::Static ? FromBt(b->rb->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::SetVelocity(BodyId id, Vec3 v) {
    auto* b = impl_->Body(id);
    if (!b || b->type != BodyType::Dynamic) return;
    if (!Finite(v)) {
        Debug::LogError("physics: velocity must be finite; ignored");
        return;
    }
    b->rb->setLinearVelocity(ToBt(v));
    b->rb->activate(true);
}

Vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b && b->type != BodyType::Static ? FromBt(b->rb->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::SetAngularVelocity(BodyId id, Vec3 av) {
    auto* b = impl_->Body(id);
    if (!b || b->type != BodyType::Dynamic) return;
    if (!Finite(av)) {
        Debug::LogError("physics: angular velocity must be finite; ignored");
        return;
    }
    b->rb->setAngularVelocity(ToBt(av));
    b->rb->activate(true);
}

void PhysicsWorld::AddImpulse(BodyId id, Vec3 impulse) {
    auto* b = impl_->Body(id);
    if (!b || b->type != BodyType::Dynamic) return;
    if (!Finite(impulse)) {
        Debug::LogError("physics: impulse must be finite; ignored");
        return;
    }
    b->rb->applyCentralImpulse(ToBt(impulse));
    b->rb->activate(true);
}

void PhysicsWorld::AddForce(BodyId id, Vec3 force) {
    auto* b = impl_->Body(id);
    if (!b || b->type != BodyType::Dynamic) return;
    if (!Finite(force)) {
        Debug::LogError("physics: force must be finite; ignored");
        return;
    }
    b->rb->applyCentralForce(ToBt(force));
    b->rb->activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, Vec3 torque) {
    auto* b = impl_->Body(id);
    if (!b || b->type != BodyType::Dynamic) return;
    if (!Finite(torque)) {
        Debug::LogError("physics: torque must be finite; ignored");
        return;
    }
    b->rb->applyTorque(ToBt(torque));
    b->rb->activate(true);
}

float PhysicsWorld::GetMass(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b && b->type == BodyType::Dynamic ? b->mass : 0.f;
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    auto* b = impl_->Body(id);
    if (!b) return;
    if (!Finite(mass) || !(mass > 0.f)) {
        Debug::LogErrorf("physics: body mass must be positive (got {}); ignored", mass);
        return;
    }
    b->mass = mass;
    if (b->type != BodyType::Dynamic) return;
    // Inertia grows with mass for the same shapes, so the change applies at once.
    b->rb->setMassProps(mass, impl_->ComputeInertia(*b));
    b->rb->updateInertiaTensor();
    b->rb->activate(true);
}

void PhysicsWorld::SetDrag(BodyId id, float drag) {
    auto* b = impl_->Body(id);
    if (!b) return;
    b->drag = SanitizeNonNegative(drag, b->drag, "drag");
    impl_->ApplyDamping(*b);
    if (b->type == BodyType::Dynamic) b->rb->activate(true);
}

void PhysicsWorld::SetAngularDrag(BodyId id, float angularDrag) {
    auto* b = impl_->Body(id);
    if (!b) return;
    b->angularDrag = SanitizeNonNegative(angularDrag, b->angularDrag, "angular drag");
    impl_->ApplyDamping(*b);
    if (b->type == BodyType::Dynamic) b->rb->activate(true);
}

void PhysicsWorld::SetFriction(BodyId id, float friction, FrictionCombine combine) {
    auto* b = impl_->Body(id);
    if (!b) return;
    b->rb->setFriction(SanitizeNonNegative(friction, b->rb->getFriction(), "friction"));
    b->frictionCombine = combine <= FrictionCombine::Maximum ? combine : FrictionCombine::Average;
    b->rb->setUserIndex3(PackType(b->type, b->frictionCombine));
    if (b->trigger) b->trigger->setUserIndex3(PackType(b->type, b->frictionCombine));
    impl_->WakeAfterChange(*b);
}

void PhysicsWorld::SetBounciness(BodyId id, float bounciness) {
    auto* b = impl_->Body(id);
    if (!b) return;
    float r = SanitizeNonNegative(bounciness, b->rb->getRestitution(), "bounciness");
    b->rb->setRestitution(std::min(r, 1.f));
    impl_->WakeAfterChange(*b);
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    auto* b = impl_->Body(id);
    if (!b) return;
    b->useGravity = useGravity;
    b->rb->setGravity(impl_->GravityFor(*b));
    if (b->type == BodyType::Dynamic) b->rb->activate(true);
}

void PhysicsWorld::SetBodyScale(BodyId id, Vec3 scale) {
    Impl& w = *impl_;
    auto* b = w.Body(id);
    if (!b) return;
    if (!Finite(scale)) {
        Debug::LogError("physics: body scale must be finite; ignored");
        return;
    }
    if (scale == b->scale) return;
    b->scale = scale;
    for (uint32_t cs : b->colliders) w.colliders.At(cs).shapeDirty = true;
    w.MarkDirty(id.Slot());
}

Vec3 PhysicsWorld::GetBodyScale(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b ? b->scale : Vec3::one();
}

bool PhysicsWorld::IsAwake(BodyId id) const {
    const auto* b = impl_->Body(id);
    if (!b || b->type == BodyType::Static) return false;
    return b->rb->isActive();
}

void PhysicsWorld::WakeUp(BodyId id) {
    auto* b = impl_->Body(id);
    if (b && b->type == BodyType::Dynamic) b->rb->activate(true);
}

uint64_t PhysicsWorld::GetBodyUserData(BodyId id) const {
    const auto* b = impl_->Body(id);
    return b ? b->userData : 0;
}

void PhysicsWorld::SetBodyUserData(BodyId id, uint64_t userData) {
    if (auto* b = impl_->Body(id)) b->userData = userData;
}

// --- Colliders -----------------------------------------------------------------------------

ColliderId PhysicsWorld::AddCollider(BodyId bodyId, const ColliderDef& def) {
    Impl& w = *impl_;
    if (!w.Body(bodyId)) return {};
    if (def.shape > ShapeType::ConvexHull) {
        Debug::LogErrorf("physics: unknown collider shape {}; collider not added", int(def.shape));
        return {};
    }
    const ColliderId id = w.colliders.Create({});
    const uint32_t slot = id.Slot();
    Impl::ColliderRec& c = w.colliders.At(slot);
    c.body = bodyId.Slot();
    c.def = def;
    if (!Finite(c.def.center)) {
        Debug::LogError("physics: collider centre must be finite; using the body origin");
        c.def.center = {};
    }
    c.def.rotation = SanitizeRotation(def.rotation);
    if (!Finite(c.def.scale)) {
        Debug::LogError("physics: collider scale must be finite; using 1");
        c.def.scale = Vec3::one();
    }
    c.shapeDirty = true;
    w.bodies.At(c.body).colliders.push_back(slot);
    w.MarkDirty(c.body);
    return id;
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
    Impl& w = *impl_;
    auto* c = w.Collider(id);
    if (!c) return;
    uint32_t slot = id.Slot();
    if (w.locked) {
        c->dying = true;
        w.ForgetPairs(slot);
        w.pendingColliderDestroy.push_back(slot);
        return;
    }
    w.DetachCollider(slot);
}

bool PhysicsWorld::IsValid(ColliderId id) const { return impl_->Collider(id) != nullptr; }

BodyId PhysicsWorld::GetColliderBody(ColliderId id) const {
    const auto* c = impl_->Collider(id);
    return c ? impl_->BodyHandle(c->body) : BodyId{};
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    Impl& w = *impl_;
    auto* c = w.Collider(id);
    if (!c || c->def.enabled == enabled) return;
    c->def.enabled = enabled;
    if (!enabled) w.ForgetPairs(id.Slot());
    w.MarkDirty(c->body);
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
    const auto* c = impl_->Collider(id);
    return c && c->def.enabled;
}

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool isTrigger) {
    Impl& w = *impl_;
    auto* c = w.Collider(id);
    if (!c || c->def.isTrigger == isTrigger) return;
    c->def.isTrigger = isTrigger;
    w.ForgetPairs(id.Slot());
    w.MarkDirty(c->body);
}

bool PhysicsWorld::IsColliderTrigger(ColliderId id) const {
    const auto* c = impl_->Collider(id);
    return c && c->def.isTrigger;
}

void PhysicsWorld::SetColliderPose(ColliderId id, Vec3 center, Quat rotation) {
    Impl& w = *impl_;
    auto* c = w.Collider(id);
    if (!c) return;
    if (!Finite(center)) {
        Debug::LogError("physics: collider centre must be finite; ignored");
        return;
    }
    rotation = SanitizeRotation(rotation);
    if (c->def.center == center && c->def.rotation == rotation) return;
    c->def.center = center;
    c->def.rotation = rotation;
    w.MarkDirty(c->body);
}

void PhysicsWorld::SetColliderScale(ColliderId id, Vec3 scale) {
    Impl& w = *impl_;
    auto* c = w.Collider(id);
    if (!c) return;
    if (!Finite(scale)) {
        Debug::LogError("physics: collider scale must be finite; ignored");
        return;
    }
    if (c->def.scale == scale) return;
    c->def.scale = scale;
    c->shapeDirty = true;
    w.MarkDirty(c->body);
}

const std::string& PhysicsWorld::GetColliderTag(ColliderId id) const {
    static const std::string kEmpty;
    const auto* c = impl_->Collider(id);
    return c ? c->def.tag : kEmpty;
}

void PhysicsWorld::SetColliderTag(ColliderId id, std::string tag) {
    if (auto* c = impl_->Collider(id)) c->def.tag = std::move(tag);
}

uint64_t PhysicsWorld::GetColliderUserData(ColliderId id) const {
    const auto* c = impl_->Collider(id);
    return c ? c->def.userData : 0;
}

void PhysicsWorld::SetColliderUserData(ColliderId id, uint64_t userData) {
    if (auto* c = impl_->Collider(id)) c->def.userData = userData;
}

}  // namespace wm
