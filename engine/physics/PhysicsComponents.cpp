/*
 * Ties scene components to the physics world and carries poses and events between them. Each fixed
 * step pushes changed transforms into the world, steps it, writes moved bodies back to their
 * transforms and only then delivers the events collected during the step. Bodies and colliders
 * carry their component's object key as user data, which is how a world result finds its way back
 * to a component. Components remember the last pose they exchanged, so that a transform moved from
 * outside can be told from one moved by physics. Without a current PhysicsSystem, velocities are
 * kept as pending values and no bodies are made.
 */
#include "engine/physics/PhysicsComponents.h"

#include <cmath>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"

namespace wm {

namespace {
PhysicsSystem* g_physics = nullptr;

// Reverses the id().Key() stored as user data. The result can be null, so callers test it, usually
// through a dynamic_cast that also rejects the wrong kind of component.
Object* Unpack(uint64_t v) { return ObjectTable::Find(ObjectId::FromKey(v)); }
}  // namespace

// ---------------------------------------------------------------- Rigidbody

BodyId Rigidbody::EnsureBody() {
    PhysicsSystem* ps = PhysicsSystem::Current();
    if (!ps) return {};
    PhysicsWorld& w = ps->world();
    if (!body_.IsNull() && w.IsValid(body_)) return body_;
    Transform& t = transform();
    // Recording the pose the body is made with keeps the next SyncFromTransforms from taking it
    // for an outside move.
    lastPosition_ = t.position();
    lastRotation_ = t.rotation();
    lastScale_ = t.lossyScale();
    // The body takes the fields as they are now, with any velocity set or saved while there was no
    // body. Its scale stays one because each collider brings its own world scale.
    body_ = w.CreateBody({.type = kinematic_ ? BodyType::Kinematic : BodyType::Dynamic,
                          .mass = mass,
                          .position = lastPosition_,
                          .rotation = lastRotation_,
                          .velocity = pendingVelocity_,
                          .angularVelocity = pendingAngular_,
                          .drag = drag,
                          .angularDrag = angularDrag,
                          .friction = friction,
                          .frictionCombine = frictionCombine,
                          .bounciness = bounciness,
                          .useGravity = useGravity,
                          .continuous = continuous,
                          .scale = Vec3::one(),
                          .userData = id().Key()});
    return body_;
}

void Rigidbody::OnEnable() { EnsureBody(); }

void Rigidbody::OnDisable() {
    // The body goes with the component; its colliders are rebuilt when they come back.
    PhysicsSystem* ps = PhysicsSystem::Current();
    if (ps && !body_.IsNull() && ps->world().IsValid(body_)) {
        // The velocities are saved so that the body made on the next enable carries on with them.
        pendingVelocity_ = ps->world().GetVelocity(body_);
        pendingAngular_ = ps->world().GetAngularVelocity(body_);
        ps->world().DestroyBody(body_);
    }
    body_ = {};
}

// Harmless after an earlier OnDisable: body_ is null by then, so the saved velocities are not
// overwritten.
void Rigidbody::OnDestroy() { OnDisable(); }

void Rigidbody::SetKinematic(bool k) {
    // The field is set even without a body, and EnsureBody reads it when it makes one.
    kinematic_ = k;
    if (PhysicsSystem* ps = PhysicsSystem::Current(); ps && ps->world().IsValid(body_))
        ps->world().SetKinematic(body_, k);
}

void Rigidbody::SetFriction(float f, FrictionCombine combine) {
    friction = f;
    frictionCombine = combine;
    if (PhysicsSystem* ps = PhysicsSystem::Current(); ps && ps->world().IsValid(body_))
        ps->world().SetFriction(body_, f, combine);
}

Vec3 Rigidbody::velocity() const {
    PhysicsSystem* ps = PhysicsSystem::Current();
    return ps && ps->world().IsValid(body_) ? ps->world().GetVelocity(body_) : pendingVelocity_;
}

// Before the body exists the value waits in pendingVelocity_, which velocity() returns and
// EnsureBody passes on. Non-finite input leaves the old value in place.
void Rigidbody::SetVelocity(Vec3 v) {
    if (!Finite(v)) return;
    PhysicsSystem* ps = PhysicsSystem::Current();
    if (ps && ps->world().IsValid(body_))
        ps->world().SetVelocity(body_, v);
    else
        pendingVelocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const {
    PhysicsSystem* ps = PhysicsSystem::Current();
    return ps && ps->world().IsValid(body_) ? ps->world().GetAngularVelocity(body_)
                                            : pendingAngular_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (!Finite(w)) return;
    PhysicsSystem* ps = PhysicsSystem::Current();
    if (ps && ps->world().IsValid(body_))
        ps->world().SetAngularVelocity(body_, w);
    else
        pendingAngular_ = w;
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
    if (!Finite(f) || kinematic_) return;
    // This may create the body, so a force given before OnEnable is not lost.
    BodyId b = EnsureBody();
    PhysicsSystem* ps = PhysicsSystem::Current();
    if (!ps || b.IsNull()) return;
    PhysicsWorld& w = ps->world();
    // Acceleration and VelocityChange ignore mass, so they are multiplied by it to cancel the
    // later division. With mass 2, an Acceleration of 10 is passed on as a force of 20. A mass
    // that is zero, negative or not finite counts as 1 here.
    float m = mass > 0 && std::isfinite(mass) ? mass : 1.f;
    switch (mode) {
        case ForceMode::Force:
            w.AddForce(b, f);
            break;
        case ForceMode::Acceleration:
            w.AddForce(b, f * m);
            break;
        case ForceMode::Impulse:
            w.AddImpulse(b, f);
            break;
        case ForceMode::VelocityChange:
            w.AddImpulse(b, f * m);
            break;
    }
}

void Rigidbody::AddTorque(Vec3 t) {
    if (!Finite(t)) return;
    BodyId b = EnsureBody();
    if (PhysicsSystem* ps = PhysicsSystem::Current(); ps && !b.IsNull())
        ps->world().AddTorque(b, t);
}

void Rigidbody::WakeUp() {
    if (PhysicsSystem* ps = PhysicsSystem::Current(); ps && ps->world().IsValid(body_))
        ps->world().WakeUp(body_);
}

// ---------------------------------------------------------------- Collider

Rigidbody* Collider::attachedRigidbody() const { return owner_.Get(); }

// Joins the collider to a Rigidbody found on the object or above it, or else gives it a static
// body of its own. OnEnable and Rebuild call it once no valid collider is left, since it
// overwrites the ids without freeing what they named.
void Collider::Build() {
    PhysicsSystem* ps = PhysicsSystem::Current();
    if (!ps) return;
    PhysicsWorld& w = ps->world();
    Transform& t = transform();
    ColliderDef def = Shape();
    def.isTrigger = isTrigger;
    def.tag = gameObject().tag();
    def.userData = id().Key();
    Vec3 scale = t.lossyScale();
    lastPosition_ = t.position();
    lastRotation_ = t.rotation();
    lastScale_ = scale;
    Rigidbody* rb = gameObject().GetComponentInParent<Rigidbody>();
    // A disabled or inactive Rigidbody counts as none, so the collider then becomes a fixed body.
    if (rb && rb->enabled() && rb->gameObject().activeInHierarchy()) {
        // The collider may be enabled before its Rigidbody, so the body is created here if needed.
        BodyId body = rb->EnsureBody();
        owner_ = rb;
        // Pose in the body's frame, in world units (the body itself is unscaled).
        Transform& bt = rb->transform();
        Quat inv = bt.rotation().inverse();
        // TransformPoint already applies the scale, so the centre is not scaled again. With an
        // unrotated body at (10, 0, 0) and the collider's centre at (12, 1, 0) in the world, the
        // result is (2, 1, 0).
        def.center = inv * (t.TransformPoint(center) - bt.position());
        def.rotation = inv * t.rotation();
        def.scale = scale;
        collider_ = w.AddCollider(body, def);
    } else {
        owner_ = nullptr;
        // This body sits at the object's own pose, so the collider needs no rotation and only a
        // scaled centre: centre (1, 0, 0) under scale (2, 1, 1) becomes (2, 0, 0). The user data
        // names a Collider, which SyncToTransforms passes over because it looks for a Rigidbody.
        ownBody_ = w.CreateBody({.type = BodyType::Static,
                                 .position = lastPosition_,
                                 .rotation = lastRotation_,
                                 .friction = friction,
                                 .bounciness = bounciness,
                                 .userData = id().Key()});
        def.center = center * scale;
        def.scale = scale;
        collider_ = w.AddCollider(ownBody_, def);
    }
}

void Collider::Release() {
    PhysicsSystem* ps = PhysicsSystem::Current();
    if (ps) {
        PhysicsWorld& w = ps->world();
        // Each id is checked because the collider may already be gone, having been freed together
        // with its Rigidbody's body.
        if (w.IsValid(collider_)) w.DestroyCollider(collider_);
        if (w.IsValid(ownBody_)) w.DestroyBody(ownBody_);
    }
    collider_ = {};
    ownBody_ = {};
    owner_ = nullptr;
}

void Collider::Rebuild() {
    // Release runs even for a disabled collider, so that its next OnEnable finds no valid id and
    // builds from the current settings.
    Release();
    if (isActiveAndEnabled()) Build();
}

void Collider::OnEnable() {
    PhysicsSystem* ps = PhysicsSystem::Current();
    if (!ps) return;
    // A collider that was only switched off is switched on again with the settings it was built
    // with. Movement made while its object was inactive is caught by the next SyncFromTransforms,
    // as the last pose was not updated meanwhile.
    if (ps->world().IsValid(collider_)) {
        ps->world().SetColliderEnabled(collider_, true);
        return;
    }
    Build();
}

void Collider::OnDisable() {
    PhysicsSystem* ps = PhysicsSystem::Current();
    // The record and its body stay in the world for a cheap re-enable; SetColliderEnabled forgets
    // the pairs at once.
    if (ps && ps->world().IsValid(collider_)) ps->world().SetColliderEnabled(collider_, false);
}

void Collider::OnDestroy() { Release(); }

// The Shape overrides give sizes in local units only; Build adds the scale, pose, tag and trigger
// flag.
ColliderDef BoxCollider::Shape() const { return {.shape = ShapeType::Box, .size = size}; }
ColliderDef SphereCollider::Shape() const { return {.shape = ShapeType::Sphere, .radius = radius}; }
ColliderDef CapsuleCollider::Shape() const {
    return {.shape = ShapeType::Capsule, .radius = radius, .height = height};
}
ColliderDef CylinderCollider::Shape() const {
    return {.shape = ShapeType::Cylinder, .radius = radius, .height = height};
}
ColliderDef ConvexCollider::Shape() const {
    return {.shape = ShapeType::ConvexHull, .points = points};
}

// ---------------------------------------------------------------- system

PhysicsSystem::PhysicsSystem() {
    g_physics = this;
    // The sink only stores events, so no behaviour code runs in the middle of a step.
    world_.SetEventSink([this](const PhysicsEvent& e) { events_.push_back(e); });
}

PhysicsSystem::~PhysicsSystem() {
    // The test keeps a newer system current when an older one is destroyed after it.
    if (g_physics == this) g_physics = nullptr;
}

PhysicsSystem* PhysicsSystem::Current() { return g_physics; }

void PhysicsSystem::SyncFromTransforms() {
    Engine& e = Engine::Current();
    // The bodies and colliders in scene order, listed again only after a lifecycle change.
    if (!syncListValid_ || syncListEpoch_ != e.lifecycleEpoch() || syncEngine_ != &e) {
        // Ids are listed instead of pointers, so a component destroyed since then is looked up as
        // null and skipped. The engine is compared as well as the epoch, because two engines can
        // have the same count.
        syncList_.clear();
        for (Scene* s : {&e.survivorScene(), &e.activeScene()})
            for (auto& go : s->objects())
                for (auto& c : go->components())
                    if (dynamic_cast<Rigidbody*>(c.get()) || dynamic_cast<Collider*>(c.get()))
                        syncList_.push_back(c->id());
        syncListEpoch_ = e.lifecycleEpoch();
        syncEngine_ = &e;
        syncListValid_ = true;
    }
    for (ObjectId id : syncList_) {
        auto* c = static_cast<Component*>(ObjectTable::Find(id));
        if (!c) continue;
        GameObject* go = &c->gameObject();
        if (!go->activeInHierarchy() || go->isBeingDestroyed()) continue;
        if (auto* rb = dynamic_cast<Rigidbody*>(c)) {
            if (!world_.IsValid(rb->body_)) continue;
            Transform& t = go->transform();
            Vec3 p = t.position();
            Quat q = t.rotation();
            // Exact equality works because SyncToTransforms stores what it reads back from the
            // transform. Without this test every body would be placed anew at each step.
            if (p == rb->lastPosition_ && q == rb->lastRotation_) continue;
            if (rb->kinematic_)
                world_.MoveKinematic(rb->body_, p, q);
            else
                world_.SetTransform(rb->body_, p, q);
            rb->lastPosition_ = p;
            rb->lastRotation_ = q;
        } else if (auto* col = dynamic_cast<Collider*>(c)) {
            if (!world_.IsValid(col->collider_)) continue;
            Transform& t = go->transform();
            Vec3 p = t.position();
            Quat q = t.rotation();
            Vec3 sc = t.lossyScale();
            // A collider under a moving body also gets past this test, since its world pose
            // changes with the body. SetColliderPose then returns early if the pose in the body's
            // frame is exactly the same.
            if (p == col->lastPosition_ && q == col->lastRotation_ && sc == col->lastScale_)
                continue;
            if (sc != col->lastScale_) world_.SetColliderScale(col->collider_, sc);
            if (world_.IsValid(col->ownBody_)) {
                // The object's rotation goes to the body below, so the collider keeps the
                // identity; only the centre follows the scale.
                world_.SetColliderPose(col->collider_, col->center * sc, Quat::identity());
                // A fixed body that moves becomes kinematic, so it pushes what it meets.
                if (world_.GetBodyType(col->ownBody_) == BodyType::Static)
                    world_.SetBodyType(col->ownBody_, BodyType::Kinematic);
                world_.MoveKinematic(col->ownBody_, p, q);
            } else if (Rigidbody* rb = col->owner_.Get()) {
                Transform& bt = rb->transform();
                Quat inv = bt.rotation().inverse();
                world_.SetColliderPose(
                    col->collider_, inv * (t.TransformPoint(col->center) - bt.position()), inv * q);
            }
            col->lastPosition_ = p;
            col->lastRotation_ = q;
            col->lastScale_ = sc;
        }
    }
}

void PhysicsSystem::SyncToTransforms() {
    for (BodyId b : world_.MovedBodies()) {
        auto* rb = dynamic_cast<Rigidbody*>(Unpack(world_.GetBodyUserData(b)));
        // The body must still be the one the component holds, or a body it has given up could move
        // its transform.
        if (!rb || rb->body_ != b) continue;
        Transform& t = rb->transform();
        t.SetPositionAndRotation(world_.GetPosition(b), world_.GetRotation(b));
        // The pose is read back from the transform because it may differ by rounding from the
        // value just set, and the next SyncFromTransforms compares exactly.
        rb->lastPosition_ = t.position();
        rb->lastRotation_ = t.rotation();
    }
}

void PhysicsSystem::FixedStep(float dt) {
    if (!Engine::HasCurrent()) return;
    // Transforms go in before the step and come out after it, so handlers dispatched below see the
    // new poses.
    SyncFromTransforms();
    events_.clear();
    world_.Step(dt);
    SyncToTransforms();
    std::vector<PhysicsEvent> events;
    // The events are moved to a local list, so a handler that causes new ones to be pushed cannot
    // invalidate the loop.
    events.swap(events_);
    for (const PhysicsEvent& e : events) Dispatch(e);
}

void PhysicsSystem::Dispatch(const PhysicsEvent& e) {
    if (e.type != PhysicsEventType::ContactBegin && e.type != PhysicsEventType::TriggerEnter)
        return;
    auto* ca = dynamic_cast<Collider*>(Unpack(e.userDataA));
    auto* cb = dynamic_cast<Collider*>(Unpack(e.userDataB));
    // Either side may have been destroyed by a handler of an earlier event.
    if (!ca || !cb) return;
    // A collider switched off by an earlier event of this step stays quiet.
    auto live = [this](Collider* c) {
        return c->enabled() && c->gameObject().activeInHierarchy() &&
               !c->gameObject().isBeingDestroyed() && world_.IsValid(c->collider_) &&
               world_.IsColliderEnabled(c->collider_);
    };
    // The behaviours of the collider's own object, and of its body's object when that differs.
    auto receivers = [](Collider* c) {
        // Ids are collected first because a handler may destroy or disable other behaviours before
        // their turn.
        std::vector<ObjectId> ids;
        auto add = [&](GameObject& go) {
            for (auto* b : go.GetComponents<Behaviour>())
                if (b->isActiveAndEnabled()) ids.push_back(b->id());
        };
        add(c->gameObject());
        if (Rigidbody* rb = c->attachedRigidbody(); rb && &rb->gameObject() != &c->gameObject())
            add(rb->gameObject());
        return ids;
    };
    auto deliver = [&](Collider* self, Collider* other, auto&& call) {
        if (!live(self) || !live(other)) return;
        for (ObjectId id : receivers(self)) {
            auto* b = static_cast<Behaviour*>(ObjectTable::Find(id));
            // Checked again before each call: if the first receiver switches off either collider,
            // the remaining ones hear nothing.
            if (!b || !live(self) || !live(other)) continue;
            Guarded("physics event", b, [&] { call(*b, *other); });
        }
    };
    if (e.type == PhysicsEventType::ContactBegin) {
        // Counted once per event, however many behaviours receive it, even none.
        ++contacts_;
        auto collision = [&](Collider& other, Vec3 normal) {
            Collision c;
            c.collider = &other;
            c.gameObject = &other.gameObject();
            c.transform = &other.transform();
            c.rigidbody = other.attachedRigidbody();
            c.point = e.point;
            c.normal = normal;
            c.relativeVelocity = e.relativeVelocity;
            return c;
        };
        deliver(ca, cb, [&](Behaviour& b, Collider& other) {
            b.OnCollisionEnter(collision(other, e.normal));
        });
        deliver(cb, ca, [&](Behaviour& b, Collider& other) {
            // The normal is turned round for the second side: (0, 1, 0) for one is (0, -1, 0) for
            // the other.
            b.OnCollisionEnter(collision(other, -e.normal));
        });
    } else {
        ++triggers_;
        // a is the trigger, b the collider that entered it; both sides hear of it.
        deliver(cb, ca, [](Behaviour& b, Collider& trigger) { b.OnTriggerEnter(trigger); });
        deliver(ca, cb, [](Behaviour& b, Collider& other) { b.OnTriggerEnter(other); });
    }
}

}  // namespace wm
