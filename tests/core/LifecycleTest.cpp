/*
 * Runs a real engine through scene loads and fixed frames, and checks when components wake, start,
 * update and die, and how timers, routines, templates, input and random numbers behave. Components
 * append to a call log through one global pointer, which the fixture aims at its own vector for
 * the length of a test. Scenes are lambdas that are registered first and run on each load, so
 * counters they capture tell how often a scene was built. Nothing advances until a test asks for
 * frames, so times follow from frame counts.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace wm;

namespace {

constexpr float kFrame = 1.f / 60.f;

// Null except while a CoreTest fixture is alive; Note drops its text then.
std::vector<std::string>* g_calls = nullptr;

void Note(std::string s) {
    if (g_calls) g_calls->push_back(std::move(s));
}

// Update counts instead of noting, so frames that merely update leave the last lifecycle note at
// the end of the log.
struct Recorder : Behaviour {
    std::string label = "r";
    void Awake() override { Note(label + ".Awake"); }
    void OnEnable() override { Note(label + ".OnEnable"); }
    void Start() override { Note(label + ".Start"); }
    void Update() override { ++updates; }
    void OnDisable() override { Note(label + ".OnDisable"); }
    void OnDestroy() override { Note(label + ".OnDestroy"); }
    int updates = 0;
};

// A survivor that claims a slot, as the game's managers do.
struct Keeper : Behaviour {
    // Static, so it outlives the engine of the test that filled it; that test has to empty it
    // again.
    static inline Ref<Keeper> I;
    void Awake() override {
        if (!I) {
            I = this;
            DontDestroyOnLoad(gameObject());
        } else if (I.Get() != this) {
            // Takes the whole object, not just this component. The removal is deferred, so the
            // copy can still be found until a frame has run.
            Destroy(&gameObject());
        }
    }
};

// Unlike Keeper it goes away with its scene. Its dead Ref then tests false, which lets the next
// scene's copy claim the slot.
struct Plain : Behaviour {
    static inline Ref<Plain> I;
    void Awake() override {
        if (!I) I = this;
    }
};

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls = &calls;
        Debug::SetEcho(false);
        // The log is reached through static calls, so lines from an earlier test could otherwise
        // satisfy a Contains check.
        Debug::Clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    std::vector<std::string> calls;
    Engine engine;

  public:
    // This body runs before the members are destroyed, so whatever components note while the
    // engine is torn down is dropped.
    ~CoreTest() override { g_calls = nullptr; }
};

TEST_F(CoreTest, LifecycleOrderAndDeferredStart) {
    engine.RegisterScene("Main", [](Scene& s) {
        auto& go = s.CreateGameObject("A");
        go.AddComponent<Recorder>().label = "a";  // set before Awake, as a scene file would
    });
    engine.LoadScene("Main");
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Frames(1);
    EXPECT_EQ(calls.back(), "a.Start");
    auto* r = engine.FindObjectOfType<Recorder>();
    ASSERT_NE(r, nullptr);
    // The first frame runs Start and then Update, so one update has already been counted.
    EXPECT_EQ(r->updates, 1);

    r->gameObject().SetActive(false);
    EXPECT_EQ(calls.back(), "a.OnDisable");
    Frames(2);
    EXPECT_EQ(r->updates, 1);  // hidden objects get no updates
    r->gameObject().SetActive(true);
    EXPECT_EQ(calls.back(), "a.OnEnable");

    // The raw pointer r says nothing about whether its object still lives; the Ref does.
    Ref<Recorder> ref = r;
    Destroy(&r->gameObject());
    EXPECT_TRUE(ref);  // destruction waits for the end of the frame
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(calls.back(), "a.OnDestroy");
}

TEST_F(CoreTest, InactiveObjectAwakesOnFirstActivation) {
    GameObject* go = nullptr;
    engine.RegisterScene("Main", [&](Scene& s) {
        go = &s.CreateGameObject("Hidden");
        go->AddComponent<Recorder>().label = "h";
        // Switched off while the scene is still being built, before Awake is due, so even Awake
        // has to wait.
        go->SetActive(false);
    });
    engine.LoadScene("Main");
    Frames(1);
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"h.Awake", "h.OnEnable"}));
}

TEST_F(CoreTest, DelayedDestroyAndStaleHandles) {
    engine.RegisterScene("Main", [](Scene& s) { s.CreateGameObject("A"); });
    engine.LoadScene("Main");
    GameObject* a = engine.activeScene().rootObjects()[0];
    Ref<GameObject> ref = a;
    Destroy(a, 1.f);
    Destroy(a, 0.5f);  // the first time to come wins
    Frames(20);        // 0.33 s
    EXPECT_TRUE(ref);
    Frames(12);  // 0.53 s
    EXPECT_FALSE(ref);
    // A new object reusing the slot is not reached through the stale handle.
    GameObject& b = engine.CreateGameObject("B");
    EXPECT_FALSE(ref);
    // Even if B gets A's old slot, the Ref must not resolve to B.
    EXPECT_NE(ref.Get(), &b);
    EXPECT_THROW(ref->name(), MissingReferenceException);
}

TEST_F(CoreTest, ReloadKeepsSurvivorAndRefillsSlots) {
    int builds = 0;
    engine.RegisterScene("Main", [&](Scene& s) {
        ++builds;
        s.CreateGameObject("Keeper").AddComponent<Keeper>();
        s.CreateGameObject("Plain").AddComponent<Plain>();
    });
    engine.LoadScene("Main");
    // Copies of the Refs, because the reload may change what the static slots hold.
    Ref<Keeper> firstKeeper = Keeper::I;
    Ref<Plain> firstPlain = Plain::I;
    ASSERT_TRUE(firstKeeper);
    engine.LoadScene("Main");
    Frames(1);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(Keeper::I.Get(), firstKeeper.Get());             // the survivor keeps its slot
    EXPECT_EQ(engine.FindObjectsOfType<Keeper>().size(), 1u);  // its copy removed itself
    EXPECT_FALSE(firstPlain);                                  // old scene's object is gone
    EXPECT_TRUE(Plain::I);                                     // the new one took the slot
    EXPECT_NE(Plain::I.Get(), nullptr);
    // Leaves both slots empty for whatever uses them next, since this engine is about to go.
    Keeper::I = nullptr;
    Plain::I = nullptr;
}

TEST_F(CoreTest, LoadInsideFrameIsDeferred) {
    int builds = 0;
    struct Reloader : Behaviour {
        void Update() override { SceneManager::LoadScene("Main"); }
    };
    engine.RegisterScene("Main", [&](Scene& s) {
        ++builds;
        s.CreateGameObject("R").AddComponent<Reloader>();
    });
    engine.LoadScene("Main");
    EXPECT_EQ(builds, 1);
    // The new scene's Reloader gets no Update within this frame, so one frame adds exactly one
    // build.
    Frames(1);  // Start, then Update asks for a load, done at the end of the frame
    EXPECT_EQ(builds, 2);
}

TEST_F(CoreTest, ReloadByTheActiveScenesOwnName) {
    int builds = 0;
    engine.RegisterScene("Main", [&](Scene& s) {
        ++builds;
        s.CreateGameObject("A");
    });
    engine.LoadScene("Main");
    // The name comes from the very scene that this call replaces.
    engine.LoadScene(engine.activeScene().name());  // outside a frame: loads at once
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(engine.activeScene().name(), "Main");
}

struct Timed : Behaviour {
    std::vector<float> fired;
    void Ping() { fired.push_back(Time::time()); }
    // Counts at about 0.1, 0.2 and so on up to 1.0 s, and finishes at about 1.1 s. The caller's
    // count must outlive the routine, which writes through the pointer after each resume.
    Routine Blink(int* count) {
        co_await WaitForSeconds{0.1f};
        for (int i = 0; i < 10; ++i) {
            ++*count;
            co_await WaitForSeconds{0.05f};
            co_await WaitForSeconds{0.05f};
        }
        done = Time::time();
    }
    // Stays at -1 unless Blink reaches its end.
    float done = -1;
};

TEST_F(CoreTest, TimedCallsRunOnTheScaledClock) {
    auto& t = engine.CreateGameObject("T").AddComponent<Timed>();
    engine.timeScale = 0.3f;
    t.Invoke(&Timed::Ping, "Ping", 1.f);
    Frames(60);  // 1 s real = 0.3 s game
    EXPECT_TRUE(t.fired.empty());
    // 240 frames in all are 4 s real and 1.2 s of game time, just past the 1 s call.
    Frames(60 * 3);
    ASSERT_EQ(t.fired.size(), 1u);
    EXPECT_NEAR(t.fired[0], 1.f, 0.02f);
}

TEST_F(CoreTest, CancelInvokeByName) {
    auto& t = engine.CreateGameObject("T").AddComponent<Timed>();
    // The name passed beside the method is the key that IsInvoking and CancelInvoke look up.
    t.Invoke(&Timed::Ping, "Ping", 0.5f);
    EXPECT_TRUE(t.IsInvoking("Ping"));
    t.CancelInvoke("Ping");
    EXPECT_FALSE(t.IsInvoking("Ping"));
    Frames(60);
    EXPECT_TRUE(t.fired.empty());
}

TEST_F(CoreTest, RoutineTimingAndDeathWithOwner) {
    auto& t = engine.CreateGameObject("T").AddComponent<Timed>();
    int count = 0;
    t.StartCoroutine(t.Blink(&count));
    Frames(30);  // 0.5 s
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 10);
    Frames(60);
    EXPECT_EQ(count, 10);
    // The 21 waits add up to 1.1 s. The tolerance is under three frames, so the waits cannot each
    // run a frame late.
    EXPECT_NEAR(t.done, 1.1f, 0.04f);

    // Hiding the object ends its routines.
    int count2 = 0;
    RoutineHandle h = t.StartCoroutine(t.Blink(&count2));
    EXPECT_TRUE(h.IsValid());
    t.gameObject().SetActive(false);
    EXPECT_FALSE(h.IsValid());
    // Two seconds, well beyond the first count at 0.1 s, had the routine survived.
    Frames(120);
    EXPECT_EQ(count2, 0);
    EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(CoreTest, ExceptionsInCallbacksAreLoggedNotFatal) {
    struct Thrower : Behaviour {
        // Never assigned, so the arrow in Update throws on every frame.
        Ref<GameObject> missing;
        void Update() override { missing->SetActive(true); }
    };
    engine.CreateGameObject("X").AddComponent<Thrower>();
    Frames(3);
    EXPECT_TRUE(Debug::Contains("MissingReferenceException"));
}

TEST_F(CoreTest, TemplatesBuildFreshCopies) {
    engine.RegisterScene("Main", [](Scene&) {});
    engine.LoadScene("Main");
    int count = 0;
    // The first function gives the folder's size, the second turns a name into a factory, or
    // nullopt for an unknown name, which Load answers with null and a log line.
    engine.templates().RegisterResourceFolder(
        "Things", [] { return 2; },
        [&](const std::string& name) -> std::optional<PrefabFactory> {
            if (name != "Thing 1") return std::nullopt;
            return PrefabFactory([&](Scene& s, Transform* parent) {
                ++count;
                auto& go = s.CreateGameObject("Thing", parent);
                go.transform().SetLocalPosition({1, 2, 3});
                go.AddComponent<Recorder>().label = "thing";
                return &go;
            });
        });
    GameObject* tmpl = Resources::Load("Things/Thing 1");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_TRUE(calls.empty());                          // templates do not come to life
    EXPECT_EQ(Resources::Load("Things/Thing 1"), tmpl);  // cached
    EXPECT_EQ(Resources::CountFolder("Things"), 2);
    EXPECT_EQ(Resources::Load("Things/Thing 9"), nullptr);
    EXPECT_TRUE(Debug::Contains("nothing at 'Things/Thing 9'"));

    auto& parent = engine.CreateGameObject("P");
    parent.transform().SetLocalPosition({10, 0, 0});
    GameObject* copy = Instantiate(tmpl, &parent.transform());
    ASSERT_NE(copy, nullptr);
    // One factory run made the template and a second made the copy: Instantiate builds afresh, and
    // the cached Load ran nothing.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"thing.Awake", "thing.OnEnable"}));
    // The factory's local (1, 2, 3) is kept under a parent at (10, 0, 0), giving (11, 2, 3) in the
    // world.
    EXPECT_EQ(copy->transform().position(), Vec3(11, 2, 3));
}

TEST_F(CoreTest, KeyDownLastsOneFrame) {
    engine.input().Press(KeyCode::Space);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
}

TEST_F(CoreTest, RandomIsSeededAndInRange) {
    engine.rng().Seed(7);
    std::vector<int> a;
    a.reserve(50);
    for (int i = 0; i < 50; ++i) a.push_back(Random::Range(1, 12));
    engine.rng().Seed(7);
    // The same seed must replay the same 50 numbers.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(1, 12), a[static_cast<size_t>(i)]);
    for (int v : a) {
        EXPECT_GE(v, 1);
        // Whole-number ranges leave out their upper end, so 1 to 12 gives 1 to 11; the float range
        // below may return its upper end.
        EXPECT_LT(v, 12);
    }
    EXPECT_EQ(Random::Range(5, 5), 5);  // empty range answers its lower end
    for (int i = 0; i < 100; ++i) {
        float f = Random::Range(0.5f, 1.f);
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 1.f);
    }
}

TEST(MathTest, EulerOrderAndHandedness) {
    // +90 about y turns forward into right, as the game's left-handed numbers assume.
    Vec3 f = Quat::Euler(0, 90, 0) * Vec3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    // Getting the same three angles back requires that building and extraction agree on the order
    // of the axes.
    Vec3 e = Quat::Euler(10, 20, 30).eulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);
    // The direction is not unit length; normalized, each part is 1 / 1.4142 = 0.7071.
    Quat look = Quat::LookRotation({1, 0, 1});
    Vec3 d = look * Vec3::forward();
    EXPECT_NEAR(d.x, 0.7071f, 1e-4);
    EXPECT_NEAR(d.z, 0.7071f, 1e-4);
}

}  // namespace
