// The engine: the frame loop over its parts, one per concern, each a small class of its own
// (Clock, TimedCalls, Routines, Templates, InputState, Rng, Services); the scenes and the
// objects' lifecycle (construction, dispatch, destruction) are the engine's own
// (EngineLifecycle.cpp). Callers reach a part through its accessor (clock(), routines()...),
// not through forwarders of the engine's own. One engine is
// current at a time (the program's, or a test's); game code reaches it through the static
// facades at the bottom of this file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Clock.h"
#include "engine/core/InputState.h"
#include "engine/core/Rng.h"
#include "engine/core/Routines.h"
#include "engine/core/Scene.h"
#include "engine/core/Services.h"
#include "engine/core/Templates.h"
#include "engine/core/TimedCalls.h"

namespace wm {

// A part of the engine that the loop drives (physics, tweens, audio...). Hooks run on the
// main thread in the order the systems were added.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}                 // after the main-thread queue (input, SDKs)
    virtual void FixedStep(float /*dt*/) {}      // after FixedUpdate, once per fixed step
    virtual void AfterRoutines(float /*dt*/) {}  // after timed calls and routines (tweens)
    virtual void EndFrame() {}                   // after LateUpdate and the destroy queue
    virtual void BeforeSceneUnload() {}
};

class Engine {
  public:
    Engine();
    ~Engine();
    static Engine& Current();
    static bool HasCurrent();

    // ---- the parts ----
    // The clock (time, deltaTime, frameCount...); `timeScale` scales the game's time from the
    // next frame on.
    const Clock& clock() const { return clock_; }
    float timeScale = 1.f;
    // Invoke and CancelInvoke's calls, due on the game clock.
    TimedCalls& timedCalls() { return timedCalls_; }
    Routines& routines() { return routines_; }
    // Template objects and `Folder/Name` resources (Instantiate, Resources::Load).
    Templates& templates() { return templates_; }
    InputState& input() { return input_; }
    Rng& rng() { return rng_; }
    Services& services() { return services_; }

    // Runs one frame of `unscaledDt` seconds of real time (clamped to 0.1 s).
    void Frame(float unscaledDt);

    // ---- scenes ----
    void RegisterScene(std::string name, std::function<void(Scene&)> builder);
    // Loads now (first load) or at the end of the current frame (inside a frame).
    void LoadScene(const std::string& name);
    Scene& activeScene() { return *active_; }
    Scene& survivorScene() { return *survivors_; }
    bool hasActiveScene() const { return active_ != nullptr; }
    int sceneLoadCount() const { return loads_; }

    // ---- objects ----
    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
    void Destroy(Object* obj, float delay = 0.f);
    void DontDestroyOnLoad(GameObject& go);
    // Sets the focus and tells every active behaviour (OnApplicationFocus).
    void SetApplicationFocus(bool focus);

    // ---- systems ----
    void AddSystem(EngineSystem* s) { systems_.push_back(s); }
    void RemoveSystem(EngineSystem* s) { std::erase(systems_, s); }

    // Every live behaviour of type T on an active object, in creation order.
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto* s : {survivors_.get(), active_.get()}) {
            if (!s) continue;
            for (auto& go : s->objects())
                if (go->activeInHierarchy())
                    for (auto* c : go->template GetComponents<T>()) out.push_back(c);
        }
        return out;
    }
    template <class T>
    T* FindObjectOfType() const {
        auto v = FindObjectsOfType<T>();
        return v.empty() ? nullptr : v.front();
    }

    // Counts lifecycle changes (objects and components made, started, enabled, disabled,
    // destroyed, moved between scenes); a cached list of components is stale when it moved.
    // Never the same in two engines of one process.
    uint64_t lifecycleEpoch() const { return dispatchEpoch_; }

  private:
    // The lifecycle's entry points, for the objects themselves (and a construction scope):
    // while a construction scope is open, new objects wait with Awake/OnEnable until the
    // outermost scope closes (so settings can be filled in first, as in a scene file).
    friend class Behaviour;
    friend class GameObject;
    friend class Scene;
    friend class ConstructionScope;
    void BeginConstruction();
    void EndConstruction();
    void NotifyCreated(GameObject& go);
    void ActivateTree(GameObject& root);
    void DeactivateTree(GameObject& root);
    void ComponentAdded(GameObject& go, Component& c);
    void BehaviourEnabledChanged(Behaviour& b);

    struct PendingDestroy {
        ObjectId id;
        double due;
        uint64_t seq;
    };

    void DoLoadScene(std::string name);
    void DestroyNow(Object* obj);
    void DestroyGameObjectNow(GameObject& go);
    void RunStarts();
    void FlushDestroyQueue();
    void ForEachBehaviour(const std::function<void(Behaviour&)>& fn);
    void CallAwakeEnable(GameObject& go);

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> survivors_;
    std::unordered_map<std::string, std::function<void(Scene&)>> builders_;
    std::optional<std::string> pendingLoad_;
    int loads_ = 0;
    bool inFrame_ = false;
    // Behaviour dispatch: the list of running behaviours and the lifecycle change count it
    // was made at (ForEachBehaviour).
    uint64_t dispatchEpoch_ = 0, dispatchBuiltAt_ = 0;
    bool dispatchListValid_ = false;
    std::vector<ObjectId> dispatchList_;

    Clock clock_;

    int constructionDepth_ = 0;
    std::vector<ObjectId> constructed_;

    std::vector<ObjectId> startQueue_;
    TimedCalls timedCalls_;
    Routines routines_;
    std::vector<PendingDestroy> destroyQueue_;
    uint64_t destroySeq_ = 0;

    Templates templates_;
    InputState input_;
    Rng rng_{12345};
    std::vector<EngineSystem*> systems_;
    Services services_;
};

// ---- facades in the engine's vocabulary ----

namespace Time {
inline float time() { return Engine::Current().clock().time(); }
inline float deltaTime() { return Engine::Current().clock().deltaTime(); }
inline float unscaledDeltaTime() { return Engine::Current().clock().unscaledDeltaTime(); }
inline float unscaledTime() { return Engine::Current().clock().unscaledTime(); }
inline float timeScale() { return Engine::Current().timeScale; }
inline void SetTimeScale(float s) { Engine::Current().timeScale = s; }
inline constexpr float fixedDeltaTime = Clock::kFixedDeltaTime;
inline uint64_t frameCount() { return Engine::Current().clock().frameCount(); }
}  // namespace Time

namespace SceneManager {
inline void LoadScene(const std::string& name) { Engine::Current().LoadScene(name); }
inline const std::string& GetActiveSceneName() { return Engine::Current().activeScene().name(); }
}  // namespace SceneManager

namespace Resources {
inline GameObject* Load(const std::string& path) {
    Engine& e = Engine::Current();
    return e.templates().LoadResource(path, e.activeScene());
}
inline int CountFolder(const std::string& folder) {
    return Engine::Current().templates().CountResourceFolder(folder);
}
}  // namespace Resources

namespace Input {
inline bool GetKeyDown(KeyCode k) { return Engine::Current().input().IsDown(k); }
}  // namespace Input

namespace Random {
// Uniform integer with min <= r < maxExclusive (min when the range is empty).
int Range(int min, int maxExclusive);
// Uniform float with min <= r <= max.
float Range(float min, float max);
float value();
}  // namespace Random

inline void Destroy(Object* o, float delay = 0.f) { Engine::Current().Destroy(o, delay); }
inline void Destroy(Object& o, float delay = 0.f) { Engine::Current().Destroy(&o, delay); }
inline void DontDestroyOnLoad(GameObject& go) { Engine::Current().DontDestroyOnLoad(go); }
// The copy is built in the active scene unless a parent says otherwise.
inline GameObject* Instantiate(GameObject* original, Transform* parent = nullptr) {
    Engine& e = Engine::Current();
    return e.templates().Instantiate(original, parent,
                                     parent ? *parent->gameObject().scene() : e.activeScene());
}
template <class T>
T* FindObjectOfType() {
    return Engine::Current().FindObjectOfType<T>();
}

// Opens a construction scope for its lifetime.
class ConstructionScope {
  public:
    ConstructionScope() { Engine::Current().BeginConstruction(); }
    ~ConstructionScope() { Engine::Current().EndConstruction(); }
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;
};

}  // namespace wm
