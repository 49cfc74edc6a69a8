// The public calls on bodies: created, destroyed, moved, pushed, and their settings read and
// changed (the Bullet side follows at the next step, PhysicsRebuild.cpp).
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace wm {

// Bad settings are replaced by usable ones instead of being refused, so the caller gets a body id
// whatever the definition holds. The body is only marked dirty here; it takes part in the
// simulation from a later step.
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
    // Written as !(mass > 0) so that zero and negative masses both fail. Static and kinematic
    // bodies get the fallback too, without a log, because SetBodyType may make them dynamic later
    // and the stored mass is then used.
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
    // Starts with mass 0, no motion state and no shape, since the body has no colliders yet.
    // Without a motion state the pose lives in the rigid body's own world transform, which the
    // getters below read.
    btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, nullptr);
    info.m_startWorldTransform = tf;
    info.m_friction = SanitizeNonNegative(def.friction, 0.6f, "friction");
    // Bounciness is held to 0..1, so 1.5 becomes 1; SetBounciness applies the same upper limit.
    info.m_restitution =
        std::clamp(SanitizeNonNegative(def.bounciness, 0.f, "bounciness"), 0.f, 1.f);
    info.m_linearSleepingThreshold = w.def.sleepLinearSpeed;
    info.m_angularSleepingThreshold = w.def.sleepAngularSpeed;
    b.rb = std::make_unique<btRigidBody>(info);
    // Without this flag Bullet would overwrite the body's gravity with the world's when the body
    // is added, and useGravity = false would be lost.
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.rb->setLinearFactor(ToBt(Finite(def.linearFactor) ? def.linearFactor : Vec3::one()));
    b.rb->setAngularFactor(ToBt(Finite(def.angularFactor) ? def.angularFactor : Vec3::one()));
    w.ApplyDamping(b);
    w.ApplyType(b, slot);
    // Only dynamic bodies take a starting velocity. A non-finite one is skipped without a log,
    // leaving the body at rest.
    if (b.type == BodyType::Dynamic) {
        if (Finite(def.velocity)) b.rb->setLinearVelocity(ToBt(def.velocity));
        if (Finite(def.angularVelocity)) b.rb->setAngularVelocity(ToBt(def.angularVelocity));
    }
    // The previous pose starts equal to the current one, so the body does not seem to have moved
    // before its first step.
    b.lastTf = tf;
    w.MarkDirty(slot);
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    Impl& w = *impl_;
    Impl::BodyRec* b = w.Body(id);
    if (!b) return;
    uint32_t slot = id.Slot();
    // While the world is locked the body is only marked and queued, and its slot stays occupied.
    // Its colliders are marked dying and their pairs forgotten at once, so they do not wait for
    // the queue.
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
    // An unknown id reads as Static; use IsValid to tell the two apart.
    return b ? b->type : BodyType::Static;
}

void PhysicsWorld::SetBodyType(BodyId id, BodyType type) {
    Impl& w = *impl_;
    Impl::BodyRec* b = w.Body(id);
    // Setting the same type again changes nothing, so repeating the call does not wipe the body's
    // velocity.
    if (!b || b->type == type) return;
    if (type != BodyType::Static && type != BodyType::Kinematic && type != BodyType::Dynamic) {
        Debug::LogErrorf("physics: unknown body type {}; ignored", int(type));
        return;
    }
    b->type = type;
    // Motion and gathered forces belong to the old type, so they are dropped before the switch.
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
    // Static bodies stay static: this call only switches between kinematic and dynamic.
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

// A teleport: the current, interpolation and previous poses are all set to the new one, so no
// velocity is derived from the jump. A non-finite position rejects the whole call, while an
// unusable rotation only becomes identity.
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
        // Waking is enough here, because Bullet refreshes the boxes of active bodies during its
        // step.
        rb.activate(true);
        return;
    }
    // Static and kinematic bodies keep boxes that only we refresh.
    if (b->inWorld) w.world->updateSingleAabb(&rb);
    if (b->triggerInWorld) w.world->updateSingleAabb(b->trigger.get());
    w.WakeAfterChange(*b);
}

void PhysicsWorld::SetPosition(BodyId id, Vec3 position) {
    // For an unknown id GetRotation gives identity, and SetTransform then ignores the call.
    SetTransform(id, position, GetRotation(id));
}

void PhysicsWorld::SetRotation(BodyId id, Quat rotation) {
    SetTransform(id, GetPosition(id), rotation);
}

// Moves a kinematic body so that it has a speed: lastTf keeps the old pose, and a move of 0.1 m
// over a 0.02 s step counts as 5 m/s. SetTransform to the same place would count as none. Bodies
// of other types are simply teleported.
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
    // Static and kinematic bodies ignore velocities, impulses, forces and torques without a log; a
    // kinematic body gets its speed from MoveKinematic.
    if (!b || b->type != BodyType::Dynamic) return;
    if (!Finite(v)) {
        Debug::LogError("physics: velocity must be finite; ignored");
        return;
    }
    b->rb->setLinearVelocity(ToBt(v));
    // Bullet does not move a sleeping body, so without the wake-up the new velocity would have no
    // visible effect. The other setters wake the body for the same reason.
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
    // Changes the velocity at once by impulse / mass: with mass 2 and a linear factor of 1, an
    // impulse of 6 along x adds 3 m/s.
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
    // Forces add up until Bullet clears them after stepping, so a steady push needs a new call for
    // each step. With mass 2, a force of 10 accelerates the body by 5 m/s².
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
    // The torque's axis is in world space, and the resulting spin depends on the inertia, not on
    // the mass alone.
    b->rb->applyTorque(ToBt(torque));
    b->rb->activate(true);
}

float PhysicsWorld::GetMass(BodyId id) const {
    const auto* b = impl_->Body(id);
    // Reports 0 for bodies that are not dynamic although their mass is still stored: a kinematic
    // body given mass 5 reads 0 now and 5 once it is dynamic.
    return b && b->type == BodyType::Dynamic ? b->mass : 0.f;
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    auto* b = impl_->Body(id);
    if (!b) return;
    if (!Finite(mass) || !(mass > 0.f)) {
        Debug::LogErrorf("physics: body mass must be positive (got {}); ignored", mass);
        return;
    }
    // Stored before the type check, so a mass set on a static or kinematic body is kept for a
    // later switch to dynamic.
    b->mass = mass;
    if (b->type != BodyType::Dynamic) return;
    // Inertia grows with mass for the same shapes, so the change applies at once.
    b->rb->setMassProps(mass, impl_->ComputeInertia(*b));
    // setMassProps only sets the inertia along the body's own axes; this recomputes the
    // world-space tensor for its current rotation.
    b->rb->updateInertiaTensor();
    b->rb->activate(true);
}

void PhysicsWorld::SetDrag(BodyId id, float drag) {
    auto* b = impl_->Body(id);
    if (!b) return;
    // The current drag is the fallback, so a negative or non-finite value leaves it as it was.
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
    // Unlike a bad friction value, an unknown combine mode does not keep the current setting but
    // becomes Average.
    b->frictionCombine = combine <= FrictionCombine::Maximum ? combine : FrictionCombine::Average;
    // Type and combine mode share one packed index on both the body and its trigger. Both copies
    // must be rewritten when either value changes, or they would disagree with the record.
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
    // GravityFor takes the record, so the flag must be stored first. The value set here lasts
    // because world gravity is disabled for the body in CreateBody.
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
    // An unchanged scale stops here, which spares rebuilding the shapes.
    if (scale == b->scale) return;
    b->scale = scale;
    // Each collider's shape depends on the body's scale, so all are flagged, and MarkDirty queues
    // the body for the next step's rebuild.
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
    // 0 is also a legal stored value, so it does not prove that the body is missing.
    return b ? b->userData : 0;
}

void PhysicsWorld::SetBodyUserData(BodyId id, uint64_t userData) {
    if (auto* b = impl_->Body(id)) b->userData = userData;
}

}  // namespace wm
