// The objects' lifecycle: construction scopes, activation, Awake/OnEnable/OnDisable/OnDestroy,
// focus, and destruction (queued and immediate). The behaviour dispatch list and Start are in
// Engine.cpp, next to the frame loop that runs them.
#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"

namespace wm {

namespace {
// Lists the object before its descendants, depth first: A with children B (which holds C) and D
// gives A, B, C, D. Awake, OnEnable, OnDisable and OnDestroy calls over a tree follow this order,
// so a parent is called before its children.
void CollectSubtree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* c : go.transform().children()) CollectSubtree(c->gameObject(), out);
}
}  // namespace

// ---------------------------------------------------------------- lifecycle

void Engine::NotifyCreated(GameObject& go) {
    // An object made inside a construction scope stays unbuilt, which keeps it out of the dispatch
    // list, ActivateTree and ComponentAdded until the outermost scope closes.
    if (constructionDepth_ > 0) {
        go.built_ = false;
        ++dispatchEpoch_;
        constructed_.push_back(go.id());
    } else {
        go.built_ = true;
        ++dispatchEpoch_;
    }
}

void Engine::BeginConstruction() { ++constructionDepth_; }

void Engine::EndConstruction() {
    if (constructionDepth_ == 0) return;
    // Scopes nest: with two open, the inner close takes the depth from 2 to 1 and returns, and the
    // outer one does the work.
    if (--constructionDepth_ > 0) return;
    std::vector<ObjectId> built;
    // Taking the list first leaves constructed_ empty for scopes that an Awake below opens and
    // closes itself.
    built.swap(constructed_);
    // The whole batch is marked built before the first Awake, so an Awake that shows or enables
    // another object of the batch takes effect at once.
    for (ObjectId id : built)
        if (auto* go = static_cast<GameObject*>(ObjectTable::Find(id))) go->built_ = true;
    ++dispatchEpoch_;
    for (ObjectId id : built) {
        auto* go = static_cast<GameObject*>(ObjectTable::Find(id));
        if (go && !go->dying_ && go->activeInHierarchy()) CallAwakeEnable(*go);
    }
}

// Brings the object's behaviours up to date and can be called repeatedly: the awakened_,
// enableCalled_ and startQueued_ flags make it pass over whatever was already done. It walks ids
// because an Awake or OnEnable may add components to the list being read.
void Engine::CallAwakeEnable(GameObject& go) {
    std::vector<ObjectId> ids;
    for (auto& c : go.components())
        if (dynamic_cast<Behaviour*>(c.get())) ids.push_back(c->id());
    for (ObjectId id : ids) {
        auto* b = static_cast<Behaviour*>(ObjectTable::Find(id));
        if (!b || go.dying_ || !go.activeInHierarchy()) continue;
        // Awake runs once, even on a disabled behaviour. The flag is set before the call, so
        // adding a component inside Awake, which re-enters this function, does not run it again.
        if (!b->awakened_) {
            b->awakened_ = true;
            Guarded("Awake", b, [&] { b->Awake(); });
        }
        // Tested again after Awake, which may have disabled the behaviour or hidden its object.
        if (b->enabled_ && !b->enableCalled_ && !go.dying_ && go.activeInHierarchy()) {
            b->enableCalled_ = true;
            ++dispatchEpoch_;
            Guarded("OnEnable", b, [&] { b->OnEnable(); });
            // A behaviour switched off and on before RunStarts keeps its single queue entry.
            if (!b->started_ && !b->startQueued_) {
                b->startQueued_ = true;
                startQueue_.push_back(b->id());
            }
        }
    }
}

namespace {
// Ids, not pointers: a lifecycle call may destroy objects of the walked tree.
std::vector<ObjectId> SubtreeIds(GameObject& root) {
    std::vector<GameObject*> all;
    CollectSubtree(root, all);
    std::vector<ObjectId> ids;
    ids.reserve(all.size());
    for (auto* g : all) ids.push_back(g->id());
    return ids;
}
}  // namespace

void Engine::ActivateTree(GameObject& root) {
    std::vector<ObjectId> ids = SubtreeIds(root);
    for (ObjectId id : ids) {
        auto* go = static_cast<GameObject*>(ObjectTable::Find(id));
        if (go && go->built_ && !go->dying_ && go->activeInHierarchy()) CallAwakeEnable(*go);
    }
}

void Engine::DeactivateTree(GameObject& root) {
    std::vector<ObjectId> ids = SubtreeIds(root);
    for (ObjectId id : ids) {
        auto* go = static_cast<GameObject*>(ObjectTable::Find(id));
        if (!go) continue;
        for (auto* b : go->GetComponents<Behaviour>()) {
            // Only a behaviour whose OnEnable ran gets OnDisable, so the two calls stay paired.
            if (!b->enableCalled_) continue;
            b->enableCalled_ = false;
            ++dispatchEpoch_;
            Guarded("OnDisable", b, [&] { b->OnDisable(); });
            routines_.StopOf(b);  // hiding an object ends its routines
        }
    }
}

void Engine::ComponentAdded(GameObject& go, Component& c) {
    ++dispatchEpoch_;
    // Components of an unbuilt object wait for EndConstruction, which handles them all together.
    if (!go.built_ || !dynamic_cast<Behaviour*>(&c)) return;
    if (go.activeInHierarchy()) CallAwakeEnable(go);
}

void Engine::BehaviourEnabledChanged(Behaviour& b) {
    GameObject& go = b.gameObject();
    // On a hidden object only enabled_ matters for now; ActivateTree reads it when the object is
    // shown.
    if (!go.built_ || go.dying_ || !go.activeInHierarchy()) return;
    if (b.enabled_ && !b.enableCalled_) {
        CallAwakeEnable(go);
    } else if (!b.enabled_ && b.enableCalled_) {
        // Unlike DeactivateTree, this branch does not stop the behaviour's routines.
        b.enableCalled_ = false;
        ++dispatchEpoch_;
        Guarded("OnDisable", &b, [&] { b.OnDisable(); });
    }
}

void Engine::SetApplicationFocus(bool focus) {
    input_.focus = focus;
    // Ids are gathered before any call, since a handler may create or destroy objects in the lists
    // being walked.
    std::vector<ObjectId> ids;
    for (Scene* s : {survivors_.get(), active_.get()}) {
        if (!s) continue;
        for (auto& go : s->objects())
            if (go->built_ && go->activeInHierarchy())
                for (auto* b : go->GetComponents<Behaviour>())
                    if (b->enableCalled_) ids.push_back(b->id());
    }
    for (ObjectId id : ids)
        if (auto* b = static_cast<Behaviour*>(ObjectTable::Find(id)))
            Guarded("OnApplicationFocus", b, [&] { b->OnApplicationFocus(focus); });
}

// ---------------------------------------------------------------- objects

GameObject& Engine::CreateGameObject(std::string name, Transform* parent) {
    // A child joins its parent's scene, so one made under a surviving object survives scene loads
    // too.
    Scene& s = parent ? *parent->gameObject().scene() : activeScene();
    return s.CreateGameObject(std::move(name), parent);
}

void Engine::Destroy(Object* obj, float delay) {
    if (!obj) return;
    if (dynamic_cast<Transform*>(obj)) {
        Debug::LogError("Destroy: a transform cannot be destroyed on its own; destroy its object");
        return;
    }
    // At time 12, a delay of 0.5 is due at 12.5. A zero, negative or non-finite delay gives -1,
    // which is due at the next flush and sorts ahead of the timed ones.
    double due = delay > 0 && std::isfinite(delay) ? clock_.timeExact() + delay : -1.0;
    destroyQueue_.push_back({obj->id(), due, destroySeq_++});
}

void Engine::FlushDestroyQueue() {
    // Destroying may queue more (OnDestroy of one object destroying another): repeat a few
    // rounds so zero-delay destroys all land in this frame.
    for (int round = 0; round < 16; ++round) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : destroyQueue_)
            (p.due <= clock_.timeExact() + Clock::kTimeEpsilon ? due : later).push_back(p);
        if (due.empty()) return;
        // Swapped before anything is destroyed, so requests made by OnDestroy land in the live
        // queue for the next round. Whatever remains after 16 rounds waits for the next frame's
        // flush.
        destroyQueue_.swap(later);
        std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        // An object queued twice, or freed along with its parent, is no longer found by id and is
        // skipped.
        for (auto& p : due)
            if (Object* o = ObjectTable::Find(p.id)) DestroyNow(o);
    }
}

void Engine::DestroyNow(Object* obj) {
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        DestroyGameObjectNow(*go);
        return;
    }
    auto* c = dynamic_cast<Component*>(obj);
    if (!c) return;
    GameObject& go = c->gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (b->enableCalled_) {
            b->enableCalled_ = false;
            ++dispatchEpoch_;
            Guarded("OnDisable", b, [&] { b->OnDisable(); });
        }
        // OnDestroy is owed only to a behaviour that had its Awake.
        if (b->awakened_) Guarded("OnDestroy", b, [&] { b->OnDestroy(); });
        routines_.StopOf(b);
        timedCalls_.Cancel(b, {}, true);
    }
    // The object owns its components, so this frees c; routines and timed calls are dropped above
    // while the pointer is still valid.
    std::erase_if(go.components_, [c](const auto& p) { return p.get() == c; });
    ++dispatchEpoch_;
}

void Engine::DestroyGameObjectNow(GameObject& root) {
    if (root.dying_) return;
    std::vector<GameObject*> all;
    CollectSubtree(root, all);
    // The whole tree is marked before any callback, so nothing in it can be awakened, enabled or
    // updated while it is torn down.
    for (auto* g : all) g->dying_ = true;
    ++dispatchEpoch_;
    for (auto* g : all) {
        for (auto* b : g->GetComponents<Behaviour>()) {
            if (!b->enableCalled_) continue;
            b->enableCalled_ = false;
            ++dispatchEpoch_;
            Guarded("OnDisable", b, [&] { b->OnDisable(); });
        }
    }
    // A second pass, so every OnDisable in the tree has run before the first OnDestroy.
    for (auto* g : all) {
        for (auto* b : g->GetComponents<Behaviour>()) {
            if (b->awakened_) Guarded("OnDestroy", b, [&] { b->OnDestroy(); });
            routines_.StopOf(b);
        }
    }
    timedCalls_.ForgetDying();
    // Unhooks the root from a parent that may outlive it.
    root.transform().SetParent(nullptr, false);
    // One pass per scene; children are freed before their parents.
    std::vector<std::unique_ptr<GameObject>> freed;
    for (Scene* s : {active_.get(), survivors_.get()}) {
        if (!s) continue;
        std::vector<GameObject*> mine;
        for (auto* g : all)
            if (g->scene() == s) mine.push_back(g);
        if (mine.empty()) continue;
        auto taken = s->TakeMany(mine);
        for (auto& t : taken) freed.push_back(std::move(t));
    }
    while (!freed.empty()) freed.pop_back();
}

void Engine::DontDestroyOnLoad(GameObject& go) {
    // The dispatch list runs survivors first, so a move between scenes changes its order.
    ++dispatchEpoch_;
    if (go.transform().parent()) go.transform().SetParent(nullptr, true);
    if (go.scene() == survivors_.get()) return;
    std::vector<GameObject*> all;
    // Ownership of the whole subtree moves without rebuilding it: pointers stay valid and no
    // lifecycle call is made here.
    CollectSubtree(go, all);
    if (Scene* from = go.scene())
        for (auto& owned : from->TakeMany(all)) survivors_->Adopt(std::move(owned));
}

}  // namespace wm
