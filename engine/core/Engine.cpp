#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace wm {

namespace {
Engine* g_current = nullptr;
}  // namespace

Engine::Engine() {
    // Each engine counts its lifecycle changes from a base of its own, so a cache keyed by
    // the count alone never takes one engine's state for another's.
    static std::atomic<uint64_t> engines{0};
    dispatchEpoch_ = dispatchBuiltAt_ = (engines.fetch_add(1) + 1) << 40;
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
        for (GameObject* root : s->rootObjects()) DestroyGameObjectNow(*root);
    }
    routines_.Clear();
    timedCalls_.Clear();
    active_.reset();
    survivors_.reset();
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}
bool Engine::HasCurrent() { return g_current != nullptr; }

// ---------------------------------------------------------------- frame loop

void Engine::Frame(float unscaledDt) {
    inFrame_ = true;
    clock_.Advance(unscaledDt, timeScale);

    MainThread::Drain();
    for (auto* s : std::vector<EngineSystem*>(systems_)) s->BeginFrame();
    RunStarts();

    clock_.RunFixedSteps([&] {
        ForEachBehaviour([](Behaviour& b) { b.FixedUpdate(); });
        for (auto* s : std::vector<EngineSystem*>(systems_)) s->FixedStep(Clock::kFixedDeltaTime);
    });

    ForEachBehaviour([](Behaviour& b) { b.Update(); });
    timedCalls_.Run(clock_.timeExact());
    routines_.Run(clock_.timeExact(), clock_.frameCount());
    for (auto* s : std::vector<EngineSystem*>(systems_)) s->AfterRoutines(clock_.deltaTime());
    ForEachBehaviour([](Behaviour& b) { b.LateUpdate(); });
    FlushDestroyQueue();
    for (auto* s : std::vector<EngineSystem*>(systems_)) s->EndFrame();
    input_.EndFrame();
    inFrame_ = false;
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
    for (ObjectId id : ids) {
        auto* b = static_cast<Behaviour*>(ObjectTable::Find(id));
        if (!b || !b->enableCalled_ || b->gameObject().dying_) continue;
        if (!b->gameObject().activeInHierarchy()) continue;
        Guarded("update", b, [&] { fn(*b); });
    }
}

void Engine::RunStarts() {
    std::vector<ObjectId> queue;
    queue.swap(startQueue_);
    for (ObjectId id : queue) {
        auto* b = static_cast<Behaviour*>(ObjectTable::Find(id));
        if (!b) continue;
        b->startQueued_ = false;
        if (b->started_ || !b->enableCalled_ || !b->isActiveAndEnabled()) continue;
        b->started_ = true;
        ++dispatchEpoch_;
        Guarded("Start", b, [&] { b->Start(); });
    }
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
    for (auto* s : std::vector<EngineSystem*>(systems_)) s->BeforeSceneUnload();
    if (active_) {
        for (GameObject* root : active_->rootObjects()) DestroyGameObjectNow(*root);
        active_.reset();
    }
    templates_.ForgetScene();
    destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(),
                                       [](auto& p) { return !ObjectTable::Find(p.id); }),
                        destroyQueue_.end());
    // A scene starts at normal speed, whatever slowed the one before (a reload while aiming).
    timeScale = 1.f;
    active_ = std::make_unique<Scene>(name);
    ++loads_;
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        Debug::LogErrorf("LoadScene: no scene named '{}'", name);
        return;
    }
    ConstructionScope scope;
    Guarded("scene builder", nullptr, [&] { it->second(*active_); });
}

// ---------------------------------------------------------------- timed calls

// ---------------------------------------------------------------- awaitables

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Seconds;
    Engine& e = Engine::Current();
    p.until = e.clock().timeExact() + (std::isfinite(seconds) ? seconds : 0.f);
    p.waitFrame = e.clock().frameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    h.promise().wait = Routine::promise_type::Wait::Until;
    h.promise().ready = predicate;
    h.promise().waitFrame = Engine::Current().clock().frameCount();
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::Frame;
    h.promise().waitFrame = Engine::Current().clock().frameCount();
}

bool RoutineHandle::IsValid() const {
    return Engine::HasCurrent() && Engine::Current().routines().IsAlive(*this);
}

}  // namespace wm
