// A step of the world and its events: Bullet stepped, the moved bodies listed, the contact
// points of this step paired up and compared with the last step's, and the begin and end
// events dispatched in pair order.
#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"

namespace wm {

namespace {

// A new pair counts as touching once its surfaces are this close (metres), or once the solver
// pushed it apart: a fast body can be turned back by a point still a centimetre or two away
// (a ball glancing off a walking animal), and it never comes closer. Bullet keeps contact
// points up to 2 cm apart; a pair stays touching while any remain.
constexpr float kBeginDistance = 0.01f;

}  // namespace

// Saves the velocities and origin that SurfaceVelocity reads after the step, when the solver has
// already changed the body's own values.
void PhysicsWorld::Impl::BeforeStep() {
    bodies.ForEach([](BodyId, BodyRec& b) {
        if (!b.inWorld) return;
        const btRigidBody& rb = *b.rb;
        b.preV = rb.getLinearVelocity();
        b.preW = rb.getAngularVelocity();
        b.preOrigin = rb.getWorldTransform().getOrigin();
        // The trigger is a separate collision object that doesn't follow the body by itself.
        // Copying the pose here means this step tests its overlaps where the body starts the step.
        if (b.trigger && b.type != BodyType::Static)
            b.trigger->setWorldTransform(rb.getWorldTransform());
    });
}

// The comparison with the last listed pose is exact, so the smallest change lists a body and a
// resting one stays out.
void PhysicsWorld::Impl::CollectMoved() {
    moved.clear();
    bodies.ForEach([&](BodyId id, BodyRec& b) {
        if (!b.inWorld || b.type != BodyType::Dynamic) return;
        const btTransform& tf = b.rb->getWorldTransform();
        if (SameTransform(tf, b.lastTf)) return;
        b.lastTf = tf;
        moved.push_back(id);
    });
}

// Turns Bullet's child index into a collider slot. A negative index, which Bullet gives for a
// shape outside a compound, reads as child 0; an unused slot or an index past the list gives
// kNone.
uint32_t PhysicsWorld::Impl::ChildCollider(const btCollisionObject* o, int index) const {
    int slot = o->getUserIndex();
    if (slot < 0 || !bodies.Used(uint32_t(slot))) return kNone;
    const BodyRec& b = bodies.At(uint32_t(slot));
    const auto& list = o->getUserIndex2() == kKindTrigger ? b.triggerChildren : b.solidChildren;
    size_t i = index < 0 ? 0 : size_t(index);
    return i < list.size() ? list[i] : kNone;
}

// Velocity of the body's surface at p: linear part plus spin cross arm. A spin of (0, 2, 0) with p
// one metre along x from the origin adds (0, 0, -2).
btVector3 PhysicsWorld::Impl::SurfaceVelocity(uint32_t colliderSlot, const btVector3& p) const {
    const BodyRec& b = bodies.At(colliders.At(colliderSlot).body);
    switch (b.type) {
        case BodyType::Static:
            return {0, 0, 0};
        case BodyType::Kinematic: {
            const btRigidBody& rb = *b.rb;
            return rb.getLinearVelocity() +
                   rb.getAngularVelocity().cross(p - rb.getWorldTransform().getOrigin());
        }
        // The values from BeforeStep, because the body's current velocity already includes the
        // bounce from this very contact.
        case BodyType::Dynamic:
            return b.preV + b.preW.cross(p - b.preOrigin);
    }
    return {0, 0, 0};
}

void PhysicsWorld::Impl::CollectHits() {
    hits.clear();
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        // Bullet can keep a manifold while just the bounding boxes overlap, so an empty one is no
        // contact.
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
            // Lower slot in the high half: colliders 7 and 3 give (3 << 32) | 7 whichever body
            // Bullet lists first, so sorting by key sorts by lower slot, then higher.
            uint32_t lo = std::min(c0, c1), hi = std::max(c0, c1);
            hits.push_back({(uint64_t(lo) << 32) | hi, c0, c1, t0 || t1, t0, p.getDistance(),
                            (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f,
                            p.m_normalWorldOnB, p.getAppliedImpulse() > 0.f});
        }
    }
    // Distance is negative when surfaces overlap, so the deepest point comes first in its pair's
    // run.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.key != b.key ? a.key < b.key : a.dist < b.dist;
    });
    // The closest point stands for its pair; a push anywhere on the pair counts for it.
    for (size_t i = 0, first = 0; i < hits.size(); ++i) {
        if (hits[i].key != hits[first].key) first = i;
        // Must happen before the erase below drops the other points. Points at 0.012 unpushed and
        // 0.018 pushed leave one hit at 0.012 that still counts as pushed.
        hits[first].pushed = hits[first].pushed || hits[i].pushed;
    }
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const Hit& a, const Hit& b) { return a.key == b.key; }),
               hits.end());
}

// Both slots must be live, as DiffPairs checks before it asks for an event.
PhysicsEvent PhysicsWorld::Impl::MakeEvent(PhysicsEventType type, uint32_t a, uint32_t b) const {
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

PhysicsEvent PhysicsWorld::Impl::BeginEvent(const Hit& h) const {
    if (h.trigger) {
        uint32_t trig = h.c0IsTrigger ? h.c0 : h.c1;
        uint32_t other = h.c0IsTrigger ? h.c1 : h.c0;
        return MakeEvent(PhysicsEventType::TriggerEnter, trig, other);
    }
    uint32_t a = std::min(h.c0, h.c1), b = std::max(h.c0, h.c1);
    PhysicsEvent e = MakeEvent(PhysicsEventType::ContactBegin, a, b);
    // Bullet's normal points from c1 towards c0; it is flipped when a is c1, so that it runs from
    // b to a.
    btVector3 n = a == h.c0 ? h.normalOn1 : -h.normalOn1;
    e.point = FromBt(h.point);
    e.normal = FromBt(n);
    e.relativeVelocity = FromBt(SurfaceVelocity(a, h.point) - SurfaceVelocity(b, h.point));
    return e;
}

PhysicsEvent PhysicsWorld::Impl::EndEvent(const Touching& t) const {
    uint32_t lo = uint32_t(t.key >> 32), hi = uint32_t(t.key & 0xffffffffu);
    if (!t.trigger) return MakeEvent(PhysicsEventType::ContactEnd, lo, hi);
    bool loIsTrigger = colliders.At(lo).def.isTrigger;
    return loIsTrigger ? MakeEvent(PhysicsEventType::TriggerExit, lo, hi)
                       : MakeEvent(PhysicsEventType::TriggerExit, hi, lo);
}

// Merges two lists sorted by key. With touching {1, 4} and hits {1, 6}, pair 1 stays, 4 ends and 6
// begins. Pairs are appended in key order, so the new touching list is sorted for the next step.
void PhysicsWorld::Impl::DiffPairs() {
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
            // A hit that fails this is not remembered, so it is tested as new again next step.
            if ((h.dist <= kBeginDistance || h.pushed) && ColliderLive(h.c0) &&
                ColliderLive(h.c1)) {
                events.push_back(BeginEvent(h));
                nextTouching.push_back({h.key, h.trigger});
            }
        } else if (takePrev) {
            const Touching& t = touching[j++];
            uint32_t lo = uint32_t(t.key >> 32), hi = uint32_t(t.key & 0xffffffffu);
            // A pair that lost a collider is forgotten without an end event, since MakeEvent could
            // no longer read it.
            if (ColliderLive(lo) && ColliderLive(hi)) events.push_back(EndEvent(t));
        } else {
            // No distance test here: a pair that began at 0.008 stays touching at 0.018, which
            // keeps events from flickering.
            nextTouching.push_back(touching[j]);
            ++i;
            ++j;
        }
    }
    touching.swap(nextTouching);
}

void PhysicsWorld::Impl::Dispatch() {
    if (events.empty()) return;
    PhysicsEventSink local = sink;  // the sink may replace itself while it runs
    locked = true;
    // Clears the flag on every way out, including an exception thrown by the sink.
    struct Unlock {
        bool& flag;
        ~Unlock() { flag = false; }
    } unlock{locked};
    for (const PhysicsEvent& e : events) {
        // Checked at delivery, so an event is skipped if its collider stopped being live during an
        // earlier callback.
        if (!ColliderLive(e.a) || !ColliderLive(e.b)) continue;
        if (local) local(e);
    }
}

void PhysicsWorld::Impl::Step(float dt) {
    Sync();
    SetDampingStep(dt);
    BeforeStep();
    // Zero substeps makes Bullet advance by dt itself, with no leftover time carried over or
    // interpolated.
    world->stepSimulation(dt, 0, dt);
    CollectMoved();
    CollectHits();
    DiffPairs();
    Dispatch();
    locked = false;
    // Comes after Dispatch, once the event loop is done with its handles.
    FlushPending();
}

}  // namespace wm
