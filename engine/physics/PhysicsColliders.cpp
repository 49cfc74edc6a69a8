// The public calls on colliders: added to a body, destroyed, and their settings read and
// changed.
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace wm {

// Nothing is handed to Bullet here. The record is stored, its slot joins the body's list and the
// body is marked dirty, so the shape appears when Sync runs RebuildBody. A bad body id or shape
// type returns a null id, while a non-finite centre or scale is replaced and the collider still
// added.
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
    // Without this flag RebuildBody would skip MakeShape, and a collider with a null shape is left
    // out of both the solid and the trigger list.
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
    // While the world is locked the body's collider list must stay as it is, so the slot is queued
    // for FlushPending; only its pairs are forgotten now.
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
    // Pairs are forgotten in both directions, because the rebuild moves the collider between the
    // solid and trigger lists.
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
    // The comparison follows sanitizing because the stored rotation is sanitized too. Only the
    // child transform changes, so shapeDirty stays unset and the existing shape is reused.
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
    // Scale is built into the shape: body scale 2 and collider scale 3 give MakeShape 6. The
    // centre is not multiplied by the collider's scale, so callers that want that scale the centre
    // themselves.
    c->shapeDirty = true;
    w.MarkDirty(c->body);
}

const std::string& PhysicsWorld::GetColliderTag(ColliderId id) const {
    // The function returns a reference, so an invalid id needs a string that outlives the call.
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
