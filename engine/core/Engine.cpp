/*
 * Runs a game world one frame at a time: a Frame call advances the clocks, then drives starts,
 * fixed steps, updates, timed calls, coroutines and late updates, and finally frees what was
 * queued for destruction. Lifecycle changes bump dispatchEpoch_, which tells ForEachBehaviour that
 * its cached list is stale. Callbacks may create, disable or remove objects, so passes collect ids
 * first and look them up again just before use. Scene loads asked for inside a frame wait until
 * its end, and new objects made inside a construction scope wait for the outermost scope to close.
 * An Engine must exist before Current() or anything built on it is used.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace wm {

namespace {
Engine* g_current = nullptr;
constexpr float kMaxFrameTime = 0.1f;  // a debugger pause must not fire a hundred steps
constexpr int kMaxFixedSteps = 8;
// Absorbs rounding when times are compared, so something due at 0.1 s still fires when the summed
// clock reads 0.0999999.
constexpr double kTimeEpsilon = 1e-6;

// Packs index and generation into one map key: index 3, generation 2 gives 0x0000000300000002.
// DoLoadScene unpacks it the same way, so both must change together.
uint64_t Key(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

// Keeps one failing callback from ending the frame: a std::exception is logged with the place and
// the object's name, and the caller carries on. Results written by the callback must therefore
// have a usable default beforehand.
template <class F>
void Call(const char* where, const Object* who, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogErrorf("{} in {} of '{}': {}", typeid(e).name(), where,
                         who ? who->name() : std::string("?"), e.what());
    }
}

// Lists a parent before its children. Activation relies on this order, so a parent's Awake comes
// before those below it.
void CollectSubtree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* c : go.transform().children()) CollectSubtree(c->gameObject(), out);
}
}  // namespace

void Engine::Guard(const char* where, const Object* who, const std::function<void()>& fn) {
    Call(where, who, fn);
}

Engine::Engine() {
    if (g_current) Debug::LogWarning("a second engine replaces the current one");
    g_current = this;
    MainThread::MarkMainThread();
    survivors_ = std::make_unique<Scene>("DontDestroyOnLoad");
    active_ = std::make_unique<Scene>("Untitled");
}

Engine::~Engine() {
    // Let every behaviour see OnDisable/OnDestroy, as when the program quits.
    for (Scene* s : {active_.get(), survivors_.get()}) {
        if (!s) continue;
        // Runs while g_current still points here, so OnDisable and OnDestroy can reach
        // Engine::Current().
        for (GameObject* root : s->rootObjects()) DestroyGameObjectNow(*root);
    }
    // Coroutine frames are held as raw handles, so clearing the pool alone would leak them.
    for (uint32_t i = 0; i < routines_.SlotCount(); ++i)
        if (routines_.Used(i)) routines_.At(i).handle.destroy();
    routines_.Clear();
    timedCalls_.clear();
    active_.reset();
    survivors_.reset();
    // If a newer engine has taken over, its pointer must stay in place.
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}
bool Engine::HasCurrent() { return g_current != nullptr; }

// ---------------------------------------------------------------- frame loop

void Engine::Frame(float unscaledDt) {
    // While set, LoadScene only records the name, because unloading now would free the behaviours
    // being run.
    inFrame_ = true;
    // A 3 s stall counts as 0.1 s; a negative or non-finite step counts as 0.
    float dt = std::isfinite(unscaledDt) ? std::clamp(unscaledDt, 0.f, kMaxFrameTime) : 0.f;
    // A negative scale freezes the scaled clock rather than running it backwards; a non-finite one
    // falls back to normal speed.
    float scale = std::isfinite(timeScale) ? std::max(0.f, timeScale) : 1.f;
    unscaledDeltaTime_ = dt;
    unscaledTime_ += dt;
    deltaTime_ = dt * scale;
    time_ += deltaTime_;
    ++frame_;

    MainThread::Drain();
    // Iterates over a copy, so a hook may add or remove systems without invalidating the loop. The
    // same holds for the other system loops.
    for (auto* s : std::vector<EngineSystem*>(systems_)) s->BeginFrame();
    // Comes before the fixed steps and updates because ForEachBehaviour visits only behaviours
    // that are already started.
    RunStarts();

    // Scaled time is saved up and spent in 0.02 s portions. A 0.05 s frame from an empty
    // accumulator runs two steps and leaves 0.01 s for the next frame.
    fixedAccumulator_ += deltaTime_;
    int steps = 0;
    while (fixedAccumulator_ >= kFixedDeltaTime - kTimeEpsilon && steps < kMaxFixedSteps) {
        // Makes deltaTime() report the fixed step while FixedUpdate and FixedStep run.
        inFixed_ = true;
        ForEachBehaviour([](Behaviour& b) { b.FixedUpdate(); });
        for (auto* s : std::vector<EngineSystem*>(systems_)) s->FixedStep(kFixedDeltaTime);
        inFixed_ = false;
        fixedAccumulator_ -= kFixedDeltaTime;
        ++steps;
    }
    // Drops the backlog once the cap is hit, so slow frames can't pile up ever more steps. At
    // timeScale 2 a 0.1 s frame owes ten steps: eight run and the remaining 0.04 s is discarded.
    if (steps == kMaxFixedSteps) fixedAccumulator_ = std::min<double>(fixedAccumulator_, 0.0);

    ForEachBehaviour([](Behaviour& b) { b.Update(); });
    RunTimedCalls();
    RunRoutines();
    for (auto* s : std::vector<EngineSystem*>(systems_)) s->AfterRoutines(deltaTime_);
    ForEachBehaviour([](Behaviour& b) { b.LateUpdate(); });
    FlushDestroyQueue();
    for (auto* s : std::vector<EngineSystem*>(systems_)) s->EndFrame();
    // A key press lasts until the end of one frame, so GetKeyDown doesn't report it again in the
    // next.
    keysDown_.clear();
    inFrame_ = false;
    // Checked after inFrame_ is cleared and all passes are over, when no loop still refers to the
    // old scene. The request is reset before loading so it isn't served twice.
    if (pendingLoad_) {
        std::string name = *pendingLoad_;
        pendingLoad_.reset();
        DoLoadScene(name);
    }
}

void Engine::ForEachBehaviour(const std::function<void(Behaviour&)>& fn) {
    // The running behaviours in scene order, listed again only after a lifecycle change (a
    // start, an enable or disable, a creation, a destruction, a scene load) instead of
    // walking every object with a cast each time.
    if (dispatchBuiltAt_ != dispatchEpoch_ || !dispatchListValid_) {
        dispatchList_.clear();
        // Survivors come before the active scene, so their updates run first.
        for (Scene* s : {survivors_.get(), active_.get()}) {
            if (!s) continue;
            for (auto& go : s->objects()) {
                if (!go->built_ || go->dying_) continue;
                for (auto& c : go->components())
                    if (auto* b = dynamic_cast<Behaviour*>(c.get());
                        b && b->started_ && b->enableCalled_)
                        dispatchList_.push_back(b->id());
            }
        }
        dispatchBuiltAt_ = dispatchEpoch_;
        dispatchListValid_ = true;
    }
    // A snapshot: behaviours added meanwhile join in the next frame.
    const std::vector<ObjectId> ids = dispatchList_;
    // An earlier callback in this same pass may have destroyed, disabled or hidden a later
    // behaviour, so each one is looked up and checked again.
    for (ObjectId id : ids) {
        auto* b = static_cast<Behaviour*>(ObjectTable::Find(id));
        if (!b || !b->enableCalled_ || b->gameObject().dying_) continue;
        if (!b->gameObject().activeInHierarchy()) continue;
        Call("update", b, [&] { fn(*b); });
    }
}

// Calls Start once per behaviour, on the first frame it is found enabled and active. The queue is
// swapped out first, so behaviours enabled from within a Start wait for the next frame.
void Engine::RunStarts() {
    std::vector<ObjectId> queue;
    queue.swap(startQueue_);
    for (ObjectId id : queue) {
        auto* b = static_cast<Behaviour*>(ObjectTable::Find(id));
        if (!b) continue;
        // Cleared even when Start is skipped, so a behaviour disabled before its first frame can
        // be queued again by CallAwakeEnable when it is re-enabled.
        b->startQueued_ = false;
        if (b->started_ || !b->enableCalled_ || !b->isActiveAndEnabled()) continue;
        b->started_ = true;
        ++dispatchEpoch_;
        Call("Start", b, [&] { b->Start(); });
    }
}

// ---------------------------------------------------------------- lifecycle

void Engine::NotifyCreated(GameObject& go) {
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

// Closing an inner scope only lowers the depth; closing the outermost one wakes everything
// gathered since, in creation order.
void Engine::EndConstruction() {
    if (constructionDepth_ == 0) return;
    if (--constructionDepth_ > 0) return;
    std::vector<ObjectId> built;
    // Swapped out so that an Awake opening its own scope collects into a fresh list.
    built.swap(constructed_);
    // Marks the whole batch as built before any Awake runs, so one object's Awake can activate or
    // extend another object from the same batch.
    for (ObjectId id : built)
        if (auto* go = static_cast<GameObject*>(ObjectTable::Find(id))) go->built_ = true;
    ++dispatchEpoch_;
    for (ObjectId id : built) {
        auto* go = static_cast<GameObject*>(ObjectTable::Find(id));
        if (go && !go->dying_ && go->activeInHierarchy()) CallAwakeEnable(*go);
    }
}

// Brings the object's behaviours up to date and may be called repeatedly: the flags make Awake run
// once, OnEnable once per enabling, and Start be queued at most once at a time. A disabled
// behaviour on an active object still gets Awake, but no OnEnable.
void Engine::CallAwakeEnable(GameObject& go) {
    std::vector<ObjectId> ids;
    for (auto& c : go.components())
        if (dynamic_cast<Behaviour*>(c.get())) ids.push_back(c->id());
    for (ObjectId id : ids) {
        auto* b = static_cast<Behaviour*>(ObjectTable::Find(id));
        if (!b || go.dying_ || !go.activeInHierarchy()) continue;
        if (!b->awakened_) {
            // Set before the call, because an Awake that adds a component leads back here through
            // ComponentAdded and must not be awakened twice.
            b->awakened_ = true;
            Call("Awake", b, [&] { b->Awake(); });
        }
        // Awake may have disabled the behaviour or hidden its object, so the conditions are tested
        // again.
        if (b->enabled_ && !b->enableCalled_ && !go.dying_ && go.activeInHierarchy()) {
            b->enableCalled_ = true;
            ++dispatchEpoch_;
            Call("OnEnable", b, [&] { b->OnEnable(); });
            if (!b->started_ && !b->startQueued_) {
                b->startQueued_ = true;
                startQueue_.push_back(b->id());
            }
        }
    }
}

// Wakes a subtree that has just become active. Children switched off themselves are skipped by the
// activeInHierarchy test, and behaviours already enabled are left alone by CallAwakeEnable.
void Engine::ActivateTree(GameObject& root) {
    std::vector<GameObject*> all;
    CollectSubtree(root, all);
    std::vector<ObjectId> ids;
    ids.reserve(all.size());
    for (auto* g : all) ids.push_back(g->id());
    for (ObjectId id : ids) {
        auto* go = static_cast<GameObject*>(ObjectTable::Find(id));
        if (go && go->built_ && !go->dying_ && go->activeInHierarchy()) CallAwakeEnable(*go);
    }
}

void Engine::DeactivateTree(GameObject& root) {
    std::vector<GameObject*> all;
    CollectSubtree(root, all);
    std::vector<ObjectId> ids;
    ids.reserve(all.size());
    for (auto* g : all) ids.push_back(g->id());
    for (ObjectId id : ids) {
        auto* go = static_cast<GameObject*>(ObjectTable::Find(id));
        if (!go) continue;
        for (auto* b : go->GetComponents<Behaviour>()) {
            // Pairs OnDisable with an earlier OnEnable; behaviours that never received one are
            // passed over.
            if (!b->enableCalled_) continue;
            b->enableCalled_ = false;
            ++dispatchEpoch_;
            Call("OnDisable", b, [&] { b->OnDisable(); });
            StopRoutinesOf(b);  // hiding an object ends its routines
        }
    }
}

void Engine::ComponentAdded(GameObject& go, Component& c) {
    ++dispatchEpoch_;
    // Objects still under construction are skipped here, since EndConstruction wakes all their
    // components together.
    if (!go.built_ || !dynamic_cast<Behaviour*>(&c)) return;
    if (go.activeInHierarchy()) CallAwakeEnable(go);
}

// Turning off a single behaviour calls OnDisable but leaves its routines and timed calls running,
// unlike DeactivateTree, which ends the routines.
void Engine::BehaviourEnabledChanged(Behaviour& b) {
    GameObject& go = b.gameObject();
    if (!go.built_ || go.dying_ || !go.activeInHierarchy()) return;
    if (b.enabled_ && !b.enableCalled_) {
        CallAwakeEnable(go);
    } else if (!b.enabled_ && b.enableCalled_) {
        b.enableCalled_ = false;
        ++dispatchEpoch_;
        Call("OnDisable", &b, [&] { b.OnDisable(); });
    }
}

// Collects the enabled behaviours of both scenes before notifying them, so a handler may change
// the object lists.
void Engine::SetApplicationFocus(bool focus) {
    focus_ = focus;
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
            Call("OnApplicationFocus", b, [&] { b->OnApplicationFocus(focus); });
}

// ---------------------------------------------------------------- objects

GameObject& Engine::CreateGameObject(std::string name, Transform* parent) {
    // A child is created in its parent's scene, so something made under a survivor also outlives a
    // scene load.
    Scene& s = parent ? *parent->gameObject().scene() : activeScene();
    return s.CreateGameObject(std::move(name), parent);
}

// Only queues the request; the object stays usable until FlushDestroyQueue runs after LateUpdate.
// Queueing the same object twice is harmless, as the second lookup finds nothing.
void Engine::Destroy(Object* obj, float delay) {
    if (!obj) return;
    if (dynamic_cast<Transform*>(obj)) {
        Debug::LogError("Destroy: a transform cannot be destroyed on its own; destroy its object");
        return;
    }
    // Delays follow the scaled clock: at time 10 a delay of 0.5 is due at 10.5. A zero, negative
    // or non-finite delay gives -1, which is due at the next flush and sorts ahead of the delayed
    // ones.
    double due = delay > 0 && std::isfinite(delay) ? time_ + delay : -1.0;
    destroyQueue_.push_back({obj->id(), due, destroySeq_++});
}

void Engine::FlushDestroyQueue() {
    // Destroying may queue more (OnDestroy of one object destroying another): repeat a few
    // rounds so zero-delay destroys all land in this frame.
    for (int round = 0; round < 16; ++round) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : destroyQueue_) (p.due <= time_ + kTimeEpsilon ? due : later).push_back(p);
        if (due.empty()) return;
        // Puts the remaining requests back before anything is destroyed, so those added by
        // OnDestroy join the queue and are picked up in the next round. After 16 rounds the rest
        // waits for the next frame.
        destroyQueue_.swap(later);
        std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        for (auto& p : due)
            if (Object* o = ObjectTable::Find(p.id)) DestroyNow(o);
    }
}

// Destroys a whole object through DestroyGameObjectNow, or takes a single component off its
// object. A behaviour first gets OnDisable if enabled and OnDestroy if it was awakened.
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
            Call("OnDisable", b, [&] { b->OnDisable(); });
        }
        if (b->awakened_) Call("OnDestroy", b, [&] { b->OnDestroy(); });
        StopRoutinesOf(b);
        // Must happen before the component is freed, while its address still identifies it alone.
        std::erase_if(timedCalls_, [b](const TimedCall& t) { return t.ownerPtr == b; });
    }
    std::erase_if(go.components_, [c](const auto& p) { return p.get() == c; });
    ++dispatchEpoch_;
}

void Engine::DestroyGameObjectNow(GameObject& root) {
    if (root.dying_) return;
    std::vector<GameObject*> all;
    CollectSubtree(root, all);
    // Marks the full subtree before any callback, so none of it can be enabled, updated or
    // destroyed a second time from OnDisable or OnDestroy.
    for (auto* g : all) g->dying_ = true;
    ++dispatchEpoch_;
    for (auto* g : all) {
        for (auto* b : g->GetComponents<Behaviour>()) {
            if (!b->enableCalled_) continue;
            b->enableCalled_ = false;
            ++dispatchEpoch_;
            Call("OnDisable", b, [&] { b->OnDisable(); });
        }
    }
    // Starts only after the whole subtree has had OnDisable, so an OnDestroy never runs ahead of a
    // relative's OnDisable.
    for (auto* g : all) {
        for (auto* b : g->GetComponents<Behaviour>()) {
            if (b->awakened_) Call("OnDestroy", b, [&] { b->OnDestroy(); });
            StopRoutinesOf(b);
        }
    }
    std::erase_if(timedCalls_, [](const TimedCall& t) {
        return !t.owner.Get() || t.owner->gameObject().dying_;
    });
    // Unhooks the root from a parent that lives on, which would otherwise keep a child that is
    // about to be freed.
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

// Moves the object and all its descendants into the survivor scene, which DoLoadScene doesn't
// unload. It is detached first, because a parent left in the active scene would take it down at
// the next load.
void Engine::DontDestroyOnLoad(GameObject& go) {
    ++dispatchEpoch_;
    if (go.transform().parent()) go.transform().SetParent(nullptr, true);
    if (go.scene() == survivors_.get()) return;
    std::vector<GameObject*> all;
    CollectSubtree(go, all);
    if (Scene* from = go.scene())
        for (auto& owned : from->TakeMany(all)) survivors_->Adopt(std::move(owned));
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(std::string name, std::function<void(Scene&)> builder) {
    builders_[std::move(name)] = std::move(builder);
}

void Engine::LoadScene(const std::string& name) {
    // There is one slot, so the last load requested during a frame wins.
    if (inFrame_)
        pendingLoad_ = name;
    else
        DoLoadScene(std::string(name));  // the name may live in the scene being unloaded
}

void Engine::DoLoadScene(std::string name) {  // a copy: callers pass the old scene's name
    ++dispatchEpoch_;
    // Systems are told while the old objects still exist, so they can let go of them in an orderly
    // way.
    for (auto* s : std::vector<EngineSystem*>(systems_)) s->BeforeSceneUnload();
    if (active_) {
        for (GameObject* root : active_->rootObjects()) DestroyGameObjectNow(*root);
        active_.reset();
    }
    resourceCache_.clear();
    // Drops factories whose template went with the old scene; templates on surviving objects
    // remain usable.
    std::erase_if(factories_, [](const auto& kv) {
        ObjectId id{static_cast<uint32_t>(kv.first >> 32), static_cast<uint32_t>(kv.first)};
        return ObjectTable::Find(id) == nullptr;
    });
    // Delayed destroys of survivors stay queued across the load.
    destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(),
                                       [](auto& p) { return !ObjectTable::Find(p.id); }),
                        destroyQueue_.end());
    // The holder belonged to the old scene; the next templateRoot() call makes one in the new
    // scene.
    templateRoot_ = nullptr;
    // A scene starts at normal speed, whatever slowed the one before (a reload while aiming).
    timeScale = 1.f;
    active_ = std::make_unique<Scene>(name);
    ++loads_;
    auto it = builders_.find(name);
    // An unknown name still leaves an empty active scene, so activeScene() has something to
    // return.
    if (it == builders_.end()) {
        Debug::LogErrorf("LoadScene: no scene named '{}'", name);
        return;
    }
    // Stays open until this function returns, so Awake runs after the builder has finished. If the
    // builder throws, the objects made so far are still woken.
    ConstructionScope scope;
    Call("scene builder", nullptr, [&] { it->second(*active_); });
}

// ---------------------------------------------------------------- templates

Transform& Engine::templateRoot() {
    if (!templateRoot_) {
        GameObject& holder = activeScene().CreateGameObject("__Templates");
        // Everything placed beneath is inactive in the hierarchy, so templates get no Awake or
        // OnEnable.
        holder.SetActive(false);
        templateRoot_ = &holder;
    }
    return templateRoot_->transform();
}

void Engine::MakeTemplate(GameObject& go, PrefabFactory factory) {
    factories_[Key(go.id())] = std::move(factory);
}

GameObject* Engine::Instantiate(GameObject* original, Transform* parent) {
    if (!original) {
        Debug::LogError("Instantiate: the template is missing");
        return nullptr;
    }
    // The generation is part of the key, so a new object reusing a destroyed template's index
    // isn't mistaken for it.
    auto it = factories_.find(Key(original->id()));
    if (it == factories_.end()) {
        Debug::LogErrorf("Instantiate: '{}' is not a template", original->name());
        return nullptr;
    }
    PrefabFactory factory = it->second;  // the factory may register more templates
    Scene& scene = parent ? *parent->gameObject().scene() : activeScene();
    GameObject* root = nullptr;
    {
        // The inner braces close this scope before the return, so the copy is awake when the
        // caller gets it, unless an outer scope is still open. A factory that throws leaves root
        // null.
        ConstructionScope scope;
        Call("Instantiate", original, [&] { root = factory(scene, parent); });
    }
    return root;
}

void Engine::RegisterResourceFolder(
    std::string folder, std::function<int()> count,
    std::function<std::optional<PrefabFactory>(const std::string&)> load) {
    folders_[std::move(folder)] = {std::move(count), std::move(load)};
}

GameObject* Engine::LoadResource(const std::string& path) {
    // The cache holds ids, so a template destroyed in the meantime is noticed and built again.
    if (auto c = resourceCache_.find(path); c != resourceCache_.end())
        if (auto* go = static_cast<GameObject*>(ObjectTable::Find(c->second))) return go;
    // Splits at the last slash: "Enemies/Small/Bat" looks in folder "Enemies/Small" for "Bat".
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto f = folders_.find(folder);
    if (f == folders_.end()) {
        Debug::LogErrorf("Resources.Load: no resource folder '{}' (for '{}')", folder, path);
        return nullptr;
    }
    std::optional<PrefabFactory> factory;
    Call("Resources.Load", nullptr, [&] { factory = f->second.load(name); });
    if (!factory) {
        Debug::LogErrorf("Resources.Load: nothing at '{}'", path);
        return nullptr;
    }
    GameObject* root = nullptr;
    {
        // Opened before templateRoot() so the holder, if new, and the template are built in one
        // batch.
        ConstructionScope scope;
        Transform& holder = templateRoot();
        Call("Resources.Load", nullptr, [&] { root = (*factory)(activeScene(), &holder); });
    }
    if (!root) {
        Debug::LogErrorf("Resources.Load: '{}' could not be built", path);
        return nullptr;
    }
    // Registers the result with its factory, which is what lets Instantiate accept it.
    MakeTemplate(*root, *factory);
    resourceCache_[path] = root->id();
    return root;
}

int Engine::CountResourceFolder(const std::string& folder) {
    auto f = folders_.find(folder);
    if (f == folders_.end()) {
        Debug::LogErrorf("Resources: no resource folder '{}'", folder);
        return 0;
    }
    int n = 0;
    // A count that throws is logged and reported as 0.
    Call("Resources.Count", nullptr, [&] { n = f->second.count(); });
    return n;
}

// ---------------------------------------------------------------- timed calls

void Engine::AddTimedCall(Behaviour* owner, std::string name, float delay,
                          std::function<void()> fn) {
    // Negative and non-finite delays become 0. Due times use the scaled clock, so a timeScale of 0
    // holds the calls back.
    double d = std::isfinite(delay) ? std::max(0.f, delay) : 0.0;
    timedCalls_.push_back(
        {Ref<Behaviour>(owner), owner, std::move(name), time_ + d, timedSeq_++, std::move(fn)});
}

void Engine::CancelTimedCalls(Behaviour* owner, std::string_view name, bool all) {
    std::erase_if(timedCalls_, [&](const TimedCall& t) {
        return t.ownerPtr == owner && (all || t.name == name);
    });
}

bool Engine::HasTimedCall(const Behaviour* owner, std::string_view name) const {
    // The address alone could match a new behaviour placed where a destroyed one was, so the
    // reference must also still resolve.
    for (auto& t : timedCalls_)
        if (t.ownerPtr == owner && t.name == name && t.owner.Get()) return true;
    return false;
}

// Moves the due calls out before running any, so a callback can add more without disturbing the
// loop; a zero-delay call added this way runs in the next frame. Earlier due times go first, and
// equal ones in the order they were added.
void Engine::RunTimedCalls() {
    std::vector<TimedCall> due;
    for (auto it = timedCalls_.begin(); it != timedCalls_.end();) {
        if (it->due <= time_ + kTimeEpsilon) {
            due.push_back(std::move(*it));
            it = timedCalls_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& t : due) {
        Behaviour* b = t.owner.Get();
        // Only a missing or dying owner cancels the call; a disabled behaviour or hidden object
        // still receives it.
        if (!b || b->gameObject().dying_) continue;
        Call(t.name.c_str(), b, [&] { t.fn(); });
    }
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::StartRoutine(Behaviour* owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    if (!owner || !owner->gameObject().activeInHierarchy()) {
        Debug::LogErrorf("StartCoroutine: '{}' is not active", owner ? owner->name() : "?");
        h.destroy();
        return {};
    }
    RoutineHandle handle{routines_.Create({.handle = h, .owner = owner})};
    ResumeRoutine(handle.Slot());
    return handle;
}

void Engine::FreeRoutine(uint32_t slot) {
    routines_.At(slot).handle.destroy();
    routines_.Destroy(routines_.HandleAt(slot));
}

// Runs a routine to its next suspension, then frees it if it finished, threw or was stopped
// meanwhile. The running flag makes StopRoutine postpone the freeing, as destroying a coroutine
// frame while it executes is undefined.
void Engine::ResumeRoutine(uint32_t slot) {
    Routine::Handle h = routines_.At(slot).handle;
    routines_.At(slot).running = true;
    h.promise().wait = Routine::promise_type::Wait::None;
    h.resume();
    RoutineSlot& s = routines_.At(slot);  // the pool may have grown meanwhile
    s.running = false;
    if (auto err = h.promise().error) {
        h.promise().error = nullptr;
        Behaviour* b = s.owner.Get();
        // Rethrown only so that Call logs it in the usual form; the routine then ends.
        Call("routine", b, [&] { std::rethrow_exception(err); });
        s.stop = true;
    }
    if (h.done() || routines_.At(slot).stop) FreeRoutine(slot);
}

void Engine::RunRoutines() {
    // Read once, so routines started in new slots during this pass, which have already run their
    // first part, aren't visited.
    const uint32_t n = routines_.SlotCount();
    for (uint32_t i = 0; i < n; ++i) {
        if (!routines_.Used(i)) continue;
        RoutineSlot& s = routines_.At(i);
        if (s.running) continue;
        auto& p = s.handle.promise();
        Behaviour* owner = s.owner.Get();
        bool ready = false;
        if (!owner) {
            // A routine whose owner is gone is marked here and freed below without being resumed.
            s.stop = true;
        } else if (p.waitFrame < frame_) {
            switch (p.wait) {
                case Routine::promise_type::Wait::Seconds:
                    ready = time_ + kTimeEpsilon >= p.until;
                    break;
                case Routine::promise_type::Wait::Until: {
                    // Without a predicate the wait ends at once. One that throws leaves ready
                    // false and is asked again next frame.
                    Call("WaitUntil", owner, [&] { ready = !p.ready || p.ready(); });
                    break;
                }
                case Routine::promise_type::Wait::Frame:
                case Routine::promise_type::Wait::None:
                    ready = true;
                    break;
            }
        }
        // Fetches the slot again, because the predicate may have started routines and made the
        // pool grow.
        if (routines_.At(i).stop) {
            FreeRoutine(i);
            continue;
        }
        if (ready) ResumeRoutine(i);
    }
}

// Stale or already stopped handles are ignored, so stopping twice does nothing. A routine that
// stops itself still runs on to its next suspension.
void Engine::StopRoutine(RoutineHandle h) {
    if (!IsRoutineAlive(h)) return;
    RoutineSlot& s = routines_.At(h.Slot());
    if (s.running) {
        s.stop = true;  // freed once it has suspended
        return;
    }
    FreeRoutine(h.Slot());
}

void Engine::StopRoutinesOf(Behaviour* owner) {
    for (uint32_t i = 0; i < routines_.SlotCount(); ++i)
        if (routines_.Used(i) && routines_.At(i).owner.id() == owner->id())
            StopRoutine(RoutineHandle{routines_.HandleAt(i)});
}

bool Engine::IsRoutineAlive(RoutineHandle h) const {
    const RoutineSlot* s = routines_.Get(h);
    // A routine marked to stop counts as dead even before its slot is freed.
    return s && !s->stop;
}

size_t Engine::runningRoutineCount() const {
    size_t n = 0;
    for (uint32_t i = 0; i < routines_.SlotCount(); ++i)
        n += routines_.Used(i) && !routines_.At(i).stop;
    return n;
}

// ---------------------------------------------------------------- awaitables

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Seconds;
    Engine& e = Engine::Current();
    // Counted on the scaled clock in double precision: 0.5 s from time 2.0 ends at 2.5. A
    // non-finite duration counts as 0.
    p.until = e.timeExact() + (std::isfinite(seconds) ? seconds : 0.f);
    p.waitFrame = e.frameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    h.promise().wait = Routine::promise_type::Wait::Until;
    // Stored in the promise, where RunRoutines evaluates it once per frame.
    h.promise().ready = predicate;
    h.promise().waitFrame = Engine::Current().frameCount();
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::Frame;
    h.promise().waitFrame = Engine::Current().frameCount();
}

bool RoutineHandle::IsValid() const {
    // Current() throws without an engine, so its presence is tested first.
    return Engine::HasCurrent() && Engine::Current().IsRoutineAlive(*this);
}

// ---------------------------------------------------------------- random

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened to 64 bits because the span of two ints can exceed an int. Range(1, 4) has span 3,
    // draws 0 to 2 and returns 1 to 3.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    uint64_t r = Engine::Current().rng().Below(span);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

float Random::Range(float min, float max) {
    // Keeps the top 53 bits, the most a double holds exactly, and divides by 2^53 - 1, so u covers
    // 0 to 1 with both ends possible. Range(2, 6) with u = 0.5 gives 4.
    double u =
        static_cast<double>(Engine::Current().rng().Next() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

float Random::value() { return Range(0.f, 1.f); }

}  // namespace wm
