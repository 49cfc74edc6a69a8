// A body's Bullet side kept in step with its record: gravity, damping, mass and inertia, the
// type's flags, the shapes of its colliders rebuilt after a change, and bodies and colliders
// freed (at once, or after the dispatch that destroyed them).
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorldImpl.h"

namespace wm {

namespace {

// Bullet's damping d scales velocity by (1 - d)^dt; a drag c scales it by 1 / (1 + c dt).
float DampingFor(float drag, float dt) {
    // Written as a negated test so that a NaN drag also gives no damping.
    if (!(drag > 0.f)) return 0.f;
    // With drag 1 and dt 0.02, perStep is 1 / 1.02, about 0.980. Raised to the power 50 it is
    // about 0.372, so the damping is about 0.628, and Bullet's (1 - 0.628)^0.02 gives 0.980 back.
    float perStep = 1.f / (1.f + drag * dt);
    return std::clamp(1.f - std::pow(perStep, 1.f / dt), 0.f, 1.f);
}

}  // namespace

btVector3 PhysicsWorld::Impl::GravityFor(const BodyRec& b) const {
    return b.type == BodyType::Dynamic && b.useGravity ? ToBt(gravity) : btVector3(0, 0, 0);
}

void PhysicsWorld::Impl::ApplyDamping(BodyRec& b) {
    b.rb->setDamping(DampingFor(b.drag, dampingDt), DampingFor(b.angularDrag, dampingDt));
}

// Reads solidChildren, solidCompound and the body's collision shape, so all three must be up to
// date before it is called; RebuildBody sets them first.
btVector3 PhysicsWorld::Impl::ComputeInertia(const BodyRec& b) const {
    const btCollisionShape* shape = b.rb->getCollisionShape();
    btVector3 inertia(0, 0, 0);
    if (b.solidChildren.empty() || !shape) {
        // For example, mass 3 gives 0.5 about each axis.
        float i = b.mass / 6.f;  // a unit cube: a body without solid colliders still turns
        return {i, i, i};
    }
    // No compound means a single collider at the body's origin without rotation, so Bullet's own
    // inertia for the shape needs no shifting.
    if (!b.solidCompound) {
        shape->calculateLocalInertia(b.mass, inertia);
    } else {
        // Share the mass by volume; each child's inertia turned into the body frame and
        // moved by the parallel-axis rule (the diagonal of the tensor is kept).
        const btCompoundShape& cs = *b.solidCompound;
        float total = 0.f;
        for (int i = 0; i < cs.getNumChildShapes(); ++i) total += ShapeVolume(*cs.getChildShape(i));
        for (int i = 0; i < cs.getNumChildShapes(); ++i) {
            const btCollisionShape* child = cs.getChildShape(i);
            // With volumes 1 and 3 and a mass of 8, the children get 2 and 6.
            float m = b.mass * ShapeVolume(*child) / total;
            btVector3 local;
            child->calculateLocalInertia(m, local);
            const btTransform& t = cs.getChildTransform(i);
            const btMatrix3x3& r = t.getBasis();
            const btVector3& d = t.getOrigin();
            for (int k = 0; k < 3; ++k) {
                // The squared entries of row k weight the child's inertia, which gives the k-th
                // diagonal entry of the rotated tensor.
                float rot = r[k].x() * r[k].x() * local.x() + r[k].y() * r[k].y() * local.y() +
                            r[k].z() * r[k].z() * local.z();
                // The bracket is the squared distance from axis k. For m = 2 and d = (3, 0, 0), x
                // gains nothing while y and z gain 18 each.
                float shift = m * (d.length2() - d[k] * d[k]);
                inertia[k] += rot + shift;
            }
        }
    }
    // Bullet treats an inertia of zero as no rotation about that axis, so each entry is kept
    // slightly above it.
    const float floor = b.mass * 1e-7f;
    return {std::max(inertia.x(), floor), std::max(inertia.y(), floor),
            std::max(inertia.z(), floor)};
}

// Applies everything that depends on the body type. The static and kinematic flags are cleared
// first, so that a changed type does not keep its old one.
void PhysicsWorld::Impl::ApplyType(BodyRec& b, uint32_t slot) {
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
            // A kinematic body must not fall asleep, or Bullet would stop following its motion.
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
    // The user indices lead from a Bullet object back to its record: slot, solid or trigger, and
    // the packed type. The trigger object carries the same packed type, so both are updated
    // together.
    rb.setUserIndex(int(slot));
    rb.setUserIndex2(kKindSolid);
    rb.setUserIndex3(PackType(b.type, b.frictionCombine));
    if (b.trigger) b.trigger->setUserIndex3(PackType(b.type, b.frictionCombine));
}

// Takes both objects out of the world without freeing them. The flags make a second call harmless.
void PhysicsWorld::Impl::RemoveFromWorld(BodyRec& b) {
    if (b.inWorld) world->removeRigidBody(b.rb.get());
    if (b.triggerInWorld) world->removeCollisionObject(b.trigger.get());
    b.inWorld = b.triggerInWorld = false;
}

// Scans the whole pair cache for partners of this object, so the cost grows with all pairs in the
// world. An object without a broadphase handle has none.
void PhysicsWorld::Impl::WakePairsOf(btCollisionObject* obj) {
    btBroadphaseProxy* h = obj ? obj->getBroadphaseHandle() : nullptr;
    if (!h) return;
    btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphaseProxy* other = pairs[i].m_pProxy0 == h   ? pairs[i].m_pProxy1
                                   : pairs[i].m_pProxy1 == h ? pairs[i].m_pProxy0
                                                             : nullptr;
        if (!other) continue;
        // Without the force argument, activate leaves static and kinematic partners alone.
        static_cast<btCollisionObject*>(other->m_clientObject)->activate();
    }
}

void PhysicsWorld::Impl::WakeAfterChange(BodyRec& b) {
    if (b.type == BodyType::Dynamic) {
        b.rb->activate(true);
    } else {
        // A static or kinematic body does not wake by itself, but bodies asleep against it must
        // notice that it changed.
        if (b.inWorld) WakePairsOf(b.rb.get());
        if (b.triggerInWorld) WakePairsOf(b.trigger.get());
    }
}

btTransform PhysicsWorld::Impl::ChildTransform(const BodyRec& b, const ColliderRec& c) const {
    // Only the body's scale is applied: centre (1, 0, 0) under body scale 2 lands at (2, 0, 0).
    Vec3 o{c.def.center.x * b.scale.x, c.def.center.y * b.scale.y, c.def.center.z * b.scale.z};
    return btTransform(ToBt(c.def.rotation), ToBt(o));
}

bool PhysicsWorld::Impl::IsIdentity(const btTransform& t) {
    btTransform id;
    id.setIdentity();
    return SameTransform(t, id);
}

btCollisionShape* PhysicsWorld::Impl::BuildShape(const BodyRec& b, const std::vector<uint32_t>& set,
                                                 std::unique_ptr<btCompoundShape>& compound) {
    // The old compound is retired instead of freed because a Bullet object may still point to it.
    // The move also leaves the pointer null, which ComputeInertia reads as "no compound".
    if (compound) retiredCompounds.push_back(std::move(compound));
    if (set.size() == 1) {
        const ColliderRec& c = colliders.At(set[0]);
        // A lone collider at the body's origin is used directly. An empty set goes on to an empty
        // compound, so a body without solid colliders still has a shape.
        if (IsIdentity(ChildTransform(b, c))) return c.shape.get();
    }
    // The first argument turns on the compound's bounding-box tree, so 8 children are tested in
    // turn and 9 use the tree.
    compound = std::make_unique<btCompoundShape>(set.size() > 8, int(set.size()));
    for (uint32_t cs : set) {
        const ColliderRec& c = colliders.At(cs);
        compound->addChildShape(ChildTransform(b, c), c.shape.get());
    }
    return compound.get();
}

void PhysicsWorld::Impl::SetupContinuous(BodyRec& b) {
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
    // The smallest half extent sets the sweep. Half extents 0.5, 1 and 2 give r = 0.5 if
    // kMinDimension is smaller, hence a threshold of 0.25 and a sphere radius of 0.2.
    float r = std::max(std::min({half.x(), half.y(), half.z()}), kMinDimension);
    b.rb->setCcdMotionThreshold(r * 0.5f);
    b.rb->setCcdSweptSphereRadius(r * 0.4f);
}

// Brings one body's Bullet objects in line with its record. The order matters: shapes first, then
// the solid and trigger lists, then the objects that use them, and last the waking of whatever is
// affected.
void PhysicsWorld::Impl::RebuildBody(uint32_t slot) {
    if (!bodies.Used(slot)) return;  // freed since it was marked
    BodyRec& b = bodies.At(slot);
    b.dirty = false;
    if (b.dying) return;

    for (uint32_t cs : b.colliders) {
        ColliderRec& c = colliders.At(cs);
        if (!c.shapeDirty) continue;
        // The old shape may still be in use by the body or its compound, so it is kept until Sync
        // has finished all rebuilds.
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
        // The cached collision data of existing pairs was made for the old shape and must be
        // dropped.
        pairCache->cleanProxyFromPairs(b.rb->getBroadphaseHandle(), dispatcher.get());
        if (b.type == BodyType::Dynamic) {
            b.rb->setMassProps(b.mass, ComputeInertia(b));
            b.rb->updateInertiaTensor();
        }
        // Setting a shape does not move the bounds held by the broadphase, so they are refreshed
        // here.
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
            // The world holds a plain pointer to the trigger, so it has to be removed before reset
            // frees it.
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
        // Overlaps are found without pushing anything. A trigger on a dynamic body is flagged
        // kinematic, since its pose is copied from the body and not simulated.
        t.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                            (b.type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT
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

void PhysicsWorld::Impl::Sync() {
    // A rebuild may mark nothing new, but iterate by index: the list may not grow here.
    for (size_t i = 0; i < dirtyBodies.size(); ++i) RebuildBody(dirtyBodies[i]);
    dirtyBodies.clear();
    // Freed only now, when every dirty body has been given its new shapes.
    retiredShapes.clear();
    retiredCompounds.clear();
}

// Leaves the owning body's list alone, so FreeBody can call it while looping over that list;
// DetachCollider edits the list itself.
void PhysicsWorld::Impl::FreeCollider(uint32_t cs) {
    ColliderRec& c = colliders.At(cs);
    ForgetPairs(cs);
    if (c.shape) retiredShapes.push_back(std::move(c.shape));
    colliders.Destroy(colliders.HandleAt(cs));
}

void PhysicsWorld::Impl::FreeBody(uint32_t slot) {
    BodyRec& b = bodies.At(slot);
    // Bullet must let go of both objects before the record that owns them is destroyed.
    RemoveFromWorld(b);
    for (uint32_t cs : b.colliders) FreeCollider(cs);
    bodies.Destroy(bodies.HandleAt(slot));
    if (bodies.Live() == 0) ResetPipeline();
}

void PhysicsWorld::Impl::DetachCollider(uint32_t cs) {
    ColliderRec& c = colliders.At(cs);
    BodyRec& b = bodies.At(c.body);
    std::erase(b.colliders, cs);
    // The body is marked dirty before FreeCollider, because c must not be used once its record is
    // destroyed. The rebuild then drops the retired shape from the body.
    MarkDirty(c.body);
    FreeCollider(cs);
}

void PhysicsWorld::Impl::FlushPending() {
    for (uint32_t cs : pendingColliderDestroy) {
        // A slot may be queued twice, or freed and used again since. Testing both Used and dying
        // keeps a new record in the same slot from being destroyed.
        if (colliders.Used(cs) && colliders.At(cs).dying) DetachCollider(cs);
    }
    pendingColliderDestroy.clear();
    for (uint32_t slot : pendingBodyDestroy) {
        if (bodies.Used(slot) && bodies.At(slot).dying) FreeBody(slot);
    }
    pendingBodyDestroy.clear();
}

void PhysicsWorld::Impl::SetDampingStep(float dt) {
    // The damping values depend on the step length, so a new length means recomputing them for all
    // bodies, and an equal one costs nothing.
    if (dt == dampingDt) return;
    dampingDt = dt;
    bodies.ForEach([&](BodyId, BodyRec& b) { ApplyDamping(b); });
}

}  // namespace wm
