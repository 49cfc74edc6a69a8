/*
 * Turns each transform's local position, rotation and scale into world values by walking up the
 * parent links on every call, so no world value is stored. World setters convert back through the
 * parent and end in the local setters, which bump the transform's version. Relinking, destroying
 * or toggling an object also moves a counter shared by all game objects, which makes cached active
 * states stale. Parent and child pointers don't own; a game object owns its components, with the
 * transform as the first.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace wm {

// ---- Transform ----

void Transform::Touch() { ++version_; }

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(Quat q) {
    // A quaternion of length zero becomes the identity here, since normalized() falls back to it.
    localRotation_ = q.normalized();
    Touch();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 m = Mat4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    // Scale, then rotate, then translate, the order InverseTransformPoint undoes. With scale 2, no
    // rotation and position (5,0,0), the point (1,0,0) becomes (7,0,0).
    Vec3 inParent = localRotation_ * (p * localScale_) + localPosition_;
    return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    // The outermost ancestor is undone first, so the recursion runs before this transform's own
    // step.
    Vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vec3 d = localRotation_.inverse() * (inParent - localPosition_);
    // An axis scaled to nearly zero has no inverse; it yields 0 rather than infinity or NaN.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.f; };
    return {div(d.x, localScale_.x), div(d.y, localScale_.y), div(d.z, localScale_.z)};
}

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    // Multiplies axis by axis and ignores the rotations in between, so under a rotated, unevenly
    // scaled parent this is only an approximation.
    for (Transform* p = parent_; p; p = p->parent_) s = s * p->localScale_;
    return s;
}

void Transform::SetPosition(Vec3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quat world) {
    SetLocalRotation(parent_ ? parent_->rotation().inverse() * world : world);
}

void Transform::Rotate(Vec3 axis, float degrees, bool worldSpace) {
    Quat q = Quat::AngleAxis(degrees, axis);
    // The new turn goes on the left to act about world axes, on the right to act about the
    // object's own.
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(localRotation_ * q);
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 d = worldPoint - position();
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    // Starts at p itself, so making a transform its own parent is refused too.
    for (Transform* a = p; a; a = a->parent_)
        if (a == this) {
            Debug::LogError("SetParent: a transform cannot become a child of its own child");
            return;
        }
    Vec3 wp;
    Quat wr;
    Vec3 ws;
    // World values depend on parent_, so they must be read before the links change.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    if (parent_) std::erase(parent_->children_, this);
    parent_ = p;
    if (p) p->children_.push_back(this);
    GameObject::HierarchyChanged();
    if (worldPositionStays) {
        Vec3 ps = p ? p->lossyScale() : Vec3::one();
        // World scale 6 under a parent scale of 2 gives local scale 3. Where the parent's scale is
        // nearly zero, the world scale is kept as the local one.
        auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        SetRotation(wr);
        SetPosition(wp);
    }
    // Moves the version even when the local values stay as they were, since the world placement
    // may have changed.
    Touch();
    OnParentChanged();
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= childCount()) {
        Debug::LogErrorf("GetChild({}) out of range on '{}' ({} children)", i, name(),
                         childCount());
        return nullptr;
    }
    return children_[static_cast<size_t>(i)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        auto roots = gameObject().scene()->rootObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (&roots[i]->transform() == this) return static_cast<int>(i);
        return 0;
    }
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetSiblingIndex(int i) {
    if (!parent_) return;
    auto& c = parent_->children_;
    // Removed before clamping, so i counts positions among the other siblings. With three
    // children, 1 << 30 clamps to 2, the last place.
    std::erase(c, this);
    size_t at = static_cast<size_t>(std::clamp(i, 0, static_cast<int>(c.size())));
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), this);
    Touch();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    // An empty path returns this transform. Among children of equal name the first in order wins.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform* p) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == p) return true;
    return false;
}

// ---- GameObject ----

GameObject::GameObject(std::string name, Scene* scene, std::unique_ptr<Transform> t)
    : name_(std::move(name)), scene_(scene) {
    // Set by hand because the transform doesn't pass through Attach, so the engine gets no
    // ComponentAdded call for it.
    t->go_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Detach from the hierarchy; children are owned by the scene, not by us.
    if (transform_) {
        if (transform_->parent_) std::erase(transform_->parent_->children_, transform_);
        // Surviving children become roots with their local values unchanged.
        for (Transform* c : transform_->children_) c->parent_ = nullptr;
        transform_->children_.clear();
        HierarchyChanged();
    }
    // Components go in reverse order, the transform last.
    while (!components_.empty()) components_.pop_back();
}

std::atomic<uint64_t> GameObject::hierarchyVersion_{1};

bool GameObject::activeInHierarchy() const {
    const uint64_t now = hierarchyVersion_.load(std::memory_order_relaxed);
    // The counter starts at 1 and activeAt_ at 0, so the first call always does the walk.
    if (activeAt_ == now) return activeCached_;
    bool active = true;
    for (const Transform* t = transform_; t && active; t = t->parent())
        active = t->gameObject().activeSelf_;
    activeCached_ = active;
    activeAt_ = now;
    return active;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool before = activeInHierarchy();
    activeSelf_ = active;
    // Must come between the two queries, or the second would return the cached answer. Under a
    // hidden parent both are false and no tree call is made.
    HierarchyChanged();
    bool after = activeInHierarchy();
    if (before == after || !Engine::HasCurrent()) return;
    if (after)
        Engine::Current().ActivateTree(*this);
    else
        Engine::Current().DeactivateTree(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    // The owner is set before the engine hears of the component, because gameObject() dereferences
    // go_.
    c->go_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (Engine::HasCurrent()) Engine::Current().ComponentAdded(*this, ref);
}

}  // namespace wm
