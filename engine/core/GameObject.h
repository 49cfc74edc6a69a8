// Game objects, their components and the transform hierarchy. A Scene owns its game
// objects; a game object owns its transform and components. Other code holds them by Ref<T>.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/TagName.h"

namespace wm {

class GameObject;
class Transform;
class Scene;
class Engine;

class Component : public Object {
  public:
    GameObject& gameObject() const { return *go_; }
    Transform& transform() const;
    const std::string& name() const override;
    const std::string& tag() const;
    bool CompareTag(TagName t) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

  protected:
    Component() = default;

  private:
    friend class GameObject;
    GameObject* go_ = nullptr;
};

// Position, rotation and scale relative to the parent, and the ordered children.
class Transform : public Component {
  public:
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

    // World space.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q) {
        SetPosition(p);
        SetRotation(q);
    }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    // Rotates by `degrees` about `axis` given in local space (self) or world space.
    void Rotate(Vec3 axis, float degrees, bool worldSpace = false);
    void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::up());

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    // Local point to world and back; exact for hierarchies without skew.
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }

    Transform* parent() const { return parent_; }
    // Keeps the world placement when worldPositionStays, else keeps the local values.
    void SetParent(Transform* p, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Null (and an error in the log) when i is out of range.
    Transform* GetChild(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    Transform* root();
    Transform* Find(std::string_view path) const;  // "a/b/c" below this transform
    bool IsChildOf(const Transform* p) const;

    // Bumped on every change of this transform's local values (used to sync bodies).
    uint64_t version() const { return version_; }

  protected:
    // Lets a derived transform (the interface's rectangles) react to hierarchy changes.
    virtual void OnParentChanged() {}

  private:
    friend class GameObject;
    void Touch();
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t version_ = 0;
};

class GameObject : public Object {
  public:
    ~GameObject() override;

    const std::string& name() const override { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(TagName t) { tag_ = t.name; }
    bool CompareTag(TagName t) const { return tag_ == t.name; }

    Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Showing an object runs Awake/OnEnable of its behaviours; hiding runs OnDisable and
    // stops their routines.
    void SetActive(bool active);

    // Adds a component. On an active object outside a construction scope its Awake and
    // OnEnable run at once; otherwise they wait until the object is first active.
    template <class T, class... A>
    T& AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // Depth-first from this object, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // True once Destroy took effect for this object (it is about to be freed).
    bool isBeingDestroyed() const { return dying_; }

  private:
    friend class Scene;
    friend class Engine;
    friend class Transform;
    GameObject(std::string name, Scene* scene, std::unique_ptr<Transform> t);
    void Attach(std::unique_ptr<Component> c);

    std::string name_;
    std::string tag_ = "Untagged";
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    // activeInHierarchy walks every parent and is asked for many times a frame: its answer
    // is kept until anything is shown, hidden or moved to another parent (in any engine).
    static std::atomic<uint64_t> hierarchyVersion_;
    static void HierarchyChanged() { hierarchyVersion_.fetch_add(1, std::memory_order_relaxed); }
    mutable uint64_t activeAt_ = 0;
    mutable bool activeCached_ = false;
    bool dying_ = false;
    bool built_ = false;  // lifecycle may run (false while inside a construction scope)
};

// ---- template bodies ----

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* p = GetComponent<T>()) return p;
    for (Transform* c : transform_->children())
        if (auto* p = c->gameObject().GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (auto* p : GetComponents<T>()) out.push_back(p);
    for (Transform* c : transform_->children()) {
        auto sub = c->gameObject().GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (auto* p = t->gameObject().GetComponent<T>()) return p;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return go_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return go_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return go_->GetComponentInParent<T>();
}

inline Transform& Component::transform() const { return go_->transform(); }
inline const std::string& Component::name() const { return go_->name(); }
inline const std::string& Component::tag() const { return go_->tag(); }
inline bool Component::CompareTag(TagName t) const { return go_->CompareTag(t); }

}  // namespace wm
