/*
 * Holds a scene's objects in one owning vector and moves ownership in and out of it. Create
 * appends a new object, Take and TakeMany hand the owning pointers to the caller, and Adopt
 * accepts one, so an object can change scenes without being rebuilt.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/Engine.h"

namespace wm {

Scene::~Scene() {
    // Children before parents so no transform points at a freed parent.
    while (!objects_.empty()) objects_.pop_back();
}

GameObject& Scene::Create(std::string name, Transform* parent, std::unique_ptr<Transform> t) {
    auto go = std::unique_ptr<GameObject>(new GameObject(std::move(name), this, std::move(t)));
    GameObject& ref = *go;
    objects_.push_back(std::move(go));
    // The parent is set before the engine is told, so the notice finds the object in its place.
    if (parent) ref.transform().SetParent(parent, false);
    if (Engine::HasCurrent()) Engine::Current().NotifyCreated(ref);
    return ref;
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->isBeingDestroyed()) out.push_back(o.get());
    return out;
}

std::unique_ptr<GameObject> Scene::Take(GameObject* go) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [go](const auto& p) { return p.get() == go; });
    if (it == objects_.end()) return nullptr;
    auto out = std::move(*it);
    objects_.erase(it);
    return out;
}

std::vector<std::unique_ptr<GameObject>> Scene::TakeMany(const std::vector<GameObject*>& gos) {
    std::unordered_set<GameObject*> wanted(gos.begin(), gos.end());
    std::vector<std::unique_ptr<GameObject>> taken, kept;
    kept.reserve(objects_.size());
    // Both lists keep the vector's order, and a pointer this scene does not own matches nothing.
    for (auto& p : objects_) (wanted.count(p.get()) ? taken : kept).push_back(std::move(p));
    objects_.swap(kept);
    return taken;
}

void Scene::Adopt(std::unique_ptr<GameObject> go) {
    // Take leaves this back pointer on the former scene, so it is set here.
    go->scene_ = this;
    objects_.push_back(std::move(go));
}

}  // namespace wm
