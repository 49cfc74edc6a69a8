// A scene owns its game objects. The engine keeps two: the active scene, rebuilt by
// LoadScene, and the survivors' scene of objects marked to outlive loads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace wm {

class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    const std::string& name() const { return name_; }

    // Creates an active, empty object (with a transform of type TTransform) under `parent`,
    // or at the top level. Owned by this scene until destroyed.
    // (clang-tidy 14 misreads the move below as a copy.)
    template <class TTransform = Transform>
    GameObject& CreateGameObject(std::string name,  // NOLINT(performance-unnecessary-value-param)
                                 Transform* parent = nullptr) {
        return Create(std::move(name), parent, std::make_unique<TTransform>());
    }

    // Top-level objects in creation order.
    std::vector<GameObject*> rootObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }

  private:
    friend class Engine;
    GameObject& Create(std::string name, Transform* parent, std::unique_ptr<Transform> t);
    std::unique_ptr<GameObject> Take(GameObject* go);
    // Removes several objects in one pass (order of the result: creation order).
    std::vector<std::unique_ptr<GameObject>> TakeMany(const std::vector<GameObject*>& gos);
    void Adopt(std::unique_ptr<GameObject> go);
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

}  // namespace wm
