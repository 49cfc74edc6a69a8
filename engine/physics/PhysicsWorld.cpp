#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldImpl.h"

// How the world stays deterministic: Bullet is run single-threaded with a sorted pair cache
// (the pair list is sorted by proxy id and pruned completely every step, so it never depends
// on the broadphase tree's shape, which Bullet reorganizes by comparing node addresses), and
// the contact manifolds are sorted by our own ids before the solver walks them. Slots are
// handed out lowest first, and an emptied world starts Bullet afresh, so a rebuilt scene runs
// exactly like a new one.

namespace wm {

namespace physics_detail {

namespace {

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

// Gives each Bullet object a number of its own that does not depend on addresses: for body slot 3
// the solid object is 6 and the trigger object 7.
int64_t ObjectKey(const btCollisionObject* o) {
    return int64_t(o->getUserIndex()) * 2 + o->getUserIndex2();
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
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

void SortedDynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    SortManifolds();
    btDiscreteDynamicsWorld::solveConstraints(info);
}

void SortedDynamicsWorld::SortManifolds() {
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

// Compares exactly, without a tolerance, so even the smallest change of pose counts as movement. A
// NaN on either side makes the two differ.
bool SameTransform(const btTransform& a, const btTransform& b) {
    const btVector3 &oa = a.getOrigin(), &ob = b.getOrigin();
    if (oa.x() != ob.x() || oa.y() != ob.y() || oa.z() != ob.z()) return false;
    for (int r = 0; r < 3; ++r) {
        const btVector3 &ra = a.getBasis()[r], &rb = b.getBasis()[r];
        if (ra.x() != rb.x() || ra.y() != rb.y() || ra.z() != rb.z()) return false;
    }
    return true;
}

// Setters pass the current value as the fallback, so a bad argument is logged and leaves the
// setting as it was; CreateBody passes fixed defaults instead.
float SanitizeNonNegative(float v, float fallback, const char* what) {
    if (Finite(v) && v >= 0.f) return v;
    Debug::LogErrorf("physics: {} must be finite and not negative (got {}); using {}", what, v,
                     fallback);
    return fallback;
}

}  // namespace physics_detail

// --- the pipeline --------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(const WorldDef& d) : def(d), gravity(d.gravity) {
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

PhysicsWorld::Impl::~Impl() {
    bodies.ForEach([&](BodyId, BodyRec& b) { RemoveFromWorld(b); });
    DestroyPipeline();
}

void PhysicsWorld::Impl::CreatePipeline() {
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
    world = std::make_unique<SortedDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                  config.get());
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

void PhysicsWorld::Impl::DestroyPipeline() {
    world.reset();
    solver.reset();
    broadphase.reset();
    pairCache.reset();
    dispatcher.reset();
    config.reset();
}

void PhysicsWorld::Impl::ResetPipeline() {
    DestroyPipeline();
    retiredShapes.clear();
    retiredCompounds.clear();
    touching.clear();
    dirtyBodies.clear();
    CreatePipeline();
}

// --- PhysicsWorld ------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const WorldDef& def) : impl_(std::make_unique<Impl>(def)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs in order to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) {
    // A nested step would refill the event list while Dispatch is still walking it.
    if (impl_->locked) {
        Debug::LogError("physics: Step called from inside an event callback; ignored");
        return;
    }
    if (!Finite(dt) || dt < 0.f) {
        Debug::LogErrorf("physics: step length must be finite and positive (got {}); ignored", dt);
        return;
    }
    // A zero step does nothing at all: pending rebuilds wait and MovedBodies keeps its last
    // result. It also keeps DampingFor from dividing by zero.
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
    // The bodies are flagged to ignore the world's gravity, so each dynamic one is given its own
    // and woken, since a sleeping body would not react.
    impl_->bodies.ForEach([&](BodyId, Impl::BodyRec& b) {
        if (b.type != BodyType::Dynamic) return;
        b.rb->setGravity(impl_->GravityFor(b));
        b.rb->activate(true);
    });
}

Vec3 PhysicsWorld::GetGravity() const { return impl_->gravity; }

// May be called from inside a callback: Dispatch runs a copy, so the new sink takes over at the
// next dispatch.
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
        // Shapes outlive their collider records here and are destroyed by ResetPipeline after the
        // old Bullet world has gone. No end events are sent for pairs that were touching.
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
// The reference shows the next step's list once that step has run. Bodies destroyed since the last
// step may still be in it, so check ids with IsValid.
const std::vector<BodyId>& PhysicsWorld::MovedBodies() const { return impl_->moved; }

}  // namespace wm
