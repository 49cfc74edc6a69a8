#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

using namespace wm;

namespace {

constexpr float kFrame = 1.f / 60.f;

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Something with a colour, as the interface's images have.
struct Tint : Component {
    Color color = Color::white();
};

class TweenTest : public ::testing::Test {
  protected:
    TweenTest() {
        Debug::SetEcho(false);
        Debug::Clear();
        engine.AddSystem(&tweens);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    Transform& Make(const char* name, Vec3 at = {}) {
        Transform& t = engine.CreateGameObject(name).transform();
        t.SetPosition(at);
        return t;
    }
    bool LoggedError() {
        for (auto& l : Debug::PeekLines())
            if (l.level == LogLevel::Error) return true;
        return false;
    }

    Engine engine;
    TweenSystem tweens;
};

// ---------------------------------------------------------------- eases

TEST(EaseTest, EndPointsAndShape) {
    struct Case {
        Ease ease;
        float minBelow0;  // how far the curve must dip below 0 (0: must not)
        float maxAbove1;  // how far it must pass 1 (0: must not)
    };
    const Case cases[] = {
        {Ease::Linear, 0, 0},
        {Ease::InQuad, 0, 0},
        {Ease::OutQuad, 0, 0},
        {Ease::InOutQuad, 0, 0},
        {Ease::InCubic, 0, 0},
        {Ease::OutCubic, 0, 0},
        {Ease::InOutCubic, 0, 0},
        {Ease::InSine, 0, 0},
        {Ease::OutSine, 0, 0},
        {Ease::InOutSine, 0, 0},
        {Ease::InBack, 0.09f, 0},
        {Ease::OutBack, 0, 0.09f},
        {Ease::InOutBack, 0.09f, 0.09f},
        {Ease::InBounce, 0, 0},
        {Ease::OutBounce, 0, 0},
        {Ease::InOutBounce, 0, 0},
        {Ease::Flash, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EaseName(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, 0.f), 0.f, 1e-6f);
        EXPECT_NEAR(Evaluate(c.ease, 1.f), 1.f, 1e-6f);
        float lo = 0, hi = 1;
        for (int i = 0; i <= 1000; ++i) {
            float v = Evaluate(c.ease, i / 1000.f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (c.minBelow0 > 0)
            EXPECT_LT(lo, -c.minBelow0);
        else
            EXPECT_GE(lo, -1e-6f);
        if (c.maxAbove1 > 0)
            EXPECT_GT(hi, 1.f + c.maxAbove1);
        else
            EXPECT_LE(hi, 1.f + 1e-6f);
        // Out of range and NaN time fractions clamp.
        EXPECT_EQ(Evaluate(c.ease, -3.f), Evaluate(c.ease, 0.f));
        EXPECT_EQ(Evaluate(c.ease, 7.f), Evaluate(c.ease, 1.f));
        EXPECT_EQ(Evaluate(c.ease, NAN), Evaluate(c.ease, 0.f));
    }
}

TEST(EaseTest, NamedValues) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    // OutBounce lands on 1 at its first bounce and leaves again.
    EXPECT_NEAR(Evaluate(Ease::OutBounce, 1.f / 2.75f), 1.f, 1e-5f);
    EXPECT_LT(Evaluate(Ease::OutBounce, 1.5f / 2.75f), 0.8f);
    // Flash: one sweep is a straight line; three sweeps go there, back and there again; an
    // even count rounds up so the curve still ends on the end value.
    EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 0.3f), 0.3f);
    EXPECT_NEAR(Evaluate(Ease::Flash, 1.f / 3.f, 3), 1.f, 1e-5f);
    EXPECT_NEAR(Evaluate(Ease::Flash, 2.f / 3.f, 3), 0.f, 1e-5f);
    EXPECT_NEAR(Evaluate(Ease::Flash, 1.f, 2), 1.f, 1e-6f);
    // A larger overshoot swells further.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.6f, 3.f), Evaluate(Ease::OutBack, 0.6f));
}

// ---------------------------------------------------------------- timing and values

TEST_F(TweenTest, OutBackPopOvershootsThenSettlesOnTheFrameItEnds) {
    Transform& bg = Make("BG");
    bg.SetLocalScale(Vec3::zero());
    int done = 0;
    TweenHandle h =
        Tweens::DOScale(bg, Vec3::one(), 0.5f).SetEase(Ease::OutBack).OnComplete([&] { ++done; });
    float peak = 0;
    for (int f = 1; f <= 29; ++f) {
        Frames(1);
        peak = std::max(peak, bg.localScale().x);
    }
    EXPECT_GT(peak, 1.05f);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(h.IsValid());
    Frames(1);  // 30 frames of 1/60 s: 0.5 s
    EXPECT_EQ(done, 1);
    EXPECT_EQ(bg.localScale(), Vec3::one());
    EXPECT_FALSE(h.IsValid());
    Frames(10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, DelayedScaleStartsFromTheValueAtTheEndOfItsDelay) {
    Transform& cube = Make("Cube");
    TweenHandle h = Tweens::DOScale(cube, 0.f, 0.5f).SetDelay(1.f).SetEase(Ease::Linear);
    EXPECT_TRUE(h.IsValid());
    EXPECT_FALSE(h.IsPlaying());
    Frames(30);
    cube.SetLocalScale({2, 2, 2});  // changed during the delay: the tween starts from here
    Frames(30);                     // 1 s: the delay is over, nothing moved yet
    ExpectNear(cube.localScale(), {2, 2, 2});
    EXPECT_TRUE(h.IsPlaying());
    Frames(15);
    ExpectNear(cube.localScale(), {1, 1, 1});
    Frames(15);
    EXPECT_EQ(cube.localScale(), Vec3::zero());
    EXPECT_FALSE(h.IsValid());
}

TEST_F(TweenTest, JumpArcsAndLandsOnItsEndPoint) {
    struct Case {
        int jumps;
        int expectedPeaks;
    };
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
        SCOPED_TRACE(c.jumps);
        Transform& ball = Make("Ball", {0, 0.5f, 0});
        const Vec3 end{2, 0.5f, 10};
        bool landed = false;
        Tweens::DOJump(ball, end, 5.f, c.jumps, 1.f).OnComplete([&] { landed = true; });
        std::vector<float> ys{ball.position().y};
        for (int f = 0; f < 59; ++f) {
            Frames(1);
            ys.push_back(ball.position().y);
        }
        EXPECT_FALSE(landed);
        int peaks = 0;
        float top = 0;
        for (size_t i = 1; i + 1 < ys.size(); ++i) {
            if (ys[i] > ys[i - 1] && ys[i] >= ys[i + 1]) ++peaks;
            top = std::max(top, ys[i]);
        }
        EXPECT_EQ(peaks, c.expectedPeaks);
        EXPECT_NEAR(top, 5.5f, 0.1f);  // the power above the line from 0.5 to 0.5
        Frames(1);
        EXPECT_TRUE(landed);
        EXPECT_EQ(ball.position(), end);
    }
}

TEST_F(TweenTest, AxisMoveKeepsTheOtherCoordinatesAndRunsBesideOtherTweens) {
    Transform& d = Make("Diamond", {1, 2, 3});
    Tweens::DOMoveY(d, 2.5f, 1.f).SetEase(Ease::Flash);
    Tweens::DOScale(d, 0.f, 0.5f);
    Tweens::DOMoveX(d, 5.f, 1.f).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_EQ(d.localScale(), Vec3::zero());
    ExpectNear(d.position(), {3, 2.25f, 3});
    Frames(30);
    EXPECT_EQ(d.position(), (Vec3{5, 2.5f, 3}));
}

TEST_F(TweenTest, LocalMovesInsideAParent) {
    Transform& parent = Make("Showcase", {100, 0, 0});
    Transform& item = Make("Item");
    item.SetParent(&parent, false);
    item.SetLocalPosition({-1200, 4, -300});
    Tweens::DOLocalMoveX(item, 0.f, 0.5f);
    Frames(30);
    EXPECT_EQ(item.localPosition(), (Vec3{0, 4, -300}));
    ExpectNear(item.position(), {100, 4, -300});
    Tweens::DOMove(item, {0, 0, 0}, 0.5f);  // world target through the parent
    Frames(30);
    ExpectNear(item.localPosition(), {-100, 0, 0});
}

TEST_F(TweenTest, SlowMotionStretchesEveryTween) {
    engine.timeScale = 0.3f;
    Transform& a = Make("A");
    bool done = false;
    Tweens::DOMove(a, {10, 0, 0}, 1.f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    Transform& b = Make("B");
    Tweens::DOScale(b, 0.f, 1.f).SetDelay(1.f).SetEase(Ease::Linear);
    Frames(60);  // 1 s of real time is 0.3 s of game time
    EXPECT_NEAR(a.position().x, 3.f, 1e-3f);
    EXPECT_EQ(b.localScale(), Vec3::one());  // still in its delay
    Frames(139);
    EXPECT_FALSE(done);
    Frames(1);  // 200 frames: 1 s of game time
    EXPECT_TRUE(done);
    EXPECT_EQ(a.position(), (Vec3{10, 0, 0}));
    engine.timeScale = 1.f;
    Frames(30);
    ExpectNear(b.localScale(), {0.5f, 0.5f, 0.5f});
}

TEST_F(TweenTest, RotationModesAndLookAt) {
    // The gift glow's spin: the whole circle, for ever, from the start each time.
    Transform& glow = Make("BgGlow");
    int completions = 0;
    Tweens::DOLocalRotate(glow, {0, 0, 360}, 1.f, RotateMode::FastBeyond360)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Restart)
        .OnComplete([&] { ++completions; });
    // The shortest way to 360 is no turn at all.
    Transform& still = Make("Still");
    Tweens::DOLocalRotate(still, {0, 0, 360}, 1.f).SetEase(Ease::Linear);
    Transform& model = Make("Model", {1, 0, 1});
    Tweens::DOLookAt(model, {1, 0, -5}, 0.25f);

    const struct {
        int frames;
        float glowZ;
    } steps[] = {{15, 90}, {15, 180}, {15, 270}, {30, 90}, {60, 90}, {45, 0}};
    for (auto s : steps) {
        Frames(s.frames);
        SCOPED_TRACE(engine.clock().frameCount());
        const float a = s.glowZ * kDeg2Rad;
        ExpectNear(glow.localRotation() * Vec3::right(), {std::cos(a), std::sin(a), 0}, 1e-3f);
        ExpectNear(still.localRotation() * Vec3::right(), Vec3::right(), 1e-4f);
    }
    EXPECT_EQ(completions, 0);
    ExpectNear(model.forward(), {0, 0, -1});
}

TEST_F(TweenTest, FadeEndsWithItsOwner) {
    GameObject& overlay = engine.CreateGameObject("FadeOut");
    Tint& image = overlay.AddComponent<Tint>();
    image.color = Color{0, 0, 0, 0.8f};
    bool hidden = false;
    Tweens::DOFade(image, 0.f, 1.f).OnComplete([&] { hidden = true; });
    Frames(30);
    EXPECT_NEAR(image.color.a, 0.8f * 0.25f, 1e-3f);  // OutQuad halfway: 3/4 of the way
    Frames(30);
    EXPECT_EQ(image.color.a, 0.f);
    EXPECT_TRUE(hidden);

    // A value tween tied to an owner stops writing once the owner is gone.
    GameObject& owner = engine.CreateGameObject("Owner");
    float value = 0;
    int writes = 0;
    Tweens::To([&] { return value; },
               [&](float v) {
                   value = v;
                   ++writes;
               },
               1.f, 1.f)
        .SetTarget(owner);
    Frames(10);
    engine.Destroy(&owner);
    Frames(1);  // destroyed at the end of this frame, after the pass
    const int before = writes;
    Frames(60);
    EXPECT_EQ(writes, before);
    EXPECT_EQ(tweens.activeCount(), 0u);
    EXPECT_FALSE(LoggedError());
}

TEST_F(TweenTest, SceneReloadEndsUntiedValueTweensAndSceneObjectTweens) {
    engine.RegisterScene("Main", [](Scene& s) { s.CreateGameObject("Level"); });
    engine.LoadScene("Main");
    GameObject& survivor = engine.CreateGameObject("SoundManager");
    engine.DontDestroyOnLoad(survivor);
    ASSERT_EQ(engine.activeScene().rootObjects().size(), 1u);
    Transform& level = engine.activeScene().rootObjects().front()->transform();

    float untied = 0, tied = 0;
    Tweens::To([&] { return untied; }, [&](float v) { untied = v; }, 1.f, 1.f);
    Tweens::To([&] { return tied; }, [&](float v) { tied = v; }, 1.f, 1.f).SetTarget(survivor);
    Tweens::DOMove(level, {0, 5, 0}, 1.f);
    Frames(30);
    engine.LoadScene("Main");
    const float untiedAtLoad = untied;
    Frames(30);
    EXPECT_EQ(untied, untiedAtLoad);
    EXPECT_EQ(tied, 1.f);
    EXPECT_EQ(tweens.activeCount(), 0u);
    EXPECT_FALSE(LoggedError());
}

// ---------------------------------------------------------------- kill and lifetime

TEST_F(TweenTest, KillStopsWithoutTheCallbackAndStaleHandlesStayStale) {
    Transform& animal = Make("Animal");
    int done = 0;
    TweenHandle walk = Tweens::DOMove(animal, {10, 0, 0}, 1.f).OnComplete([&] { ++done; });
    Frames(20);
    const Vec3 stopped = animal.position();
    walk.Kill();
    EXPECT_FALSE(walk.IsValid());
    Frames(60);
    EXPECT_EQ(animal.position(), stopped);
    EXPECT_EQ(done, 0);
    walk.Kill(true);  // stale: no-op
    EXPECT_EQ(done, 0);

    // A new tween may reuse the slot; the old handle never reaches it.
    TweenHandle shrink = Tweens::DOScale(animal, 0.f, 0.5f);
    EXPECT_EQ(shrink.index, walk.index);
    walk.Kill();
    walk.SetDelay(5.f).SetLoops(-1);
    EXPECT_TRUE(shrink.IsValid());

    // Killing with completion jumps to the end and reports it.
    shrink.OnComplete([&] { ++done; }).Kill(true);
    EXPECT_EQ(animal.localScale(), Vec3::zero());
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(TweenHandle{}.IsValid());
}

TEST_F(TweenTest, KillByTargetTakesTheObjectsTweensOnly) {
    Transform& item = Make("ItemObject");
    GameObject& glowObject = engine.CreateGameObject("BgGlow");
    Tint& glowImage = glowObject.AddComponent<Tint>();
    Transform& other = Make("Other");
    Tweens::DOScale(item, 2.f, 1.f);
    Tweens::DOMoveY(item, 3.f, 1.f);
    Tweens::DOLocalRotate(glowObject.transform(), {0, 0, 360}, 5.f, RotateMode::FastBeyond360)
        .SetLoops(-1);
    Tweens::DOFade(glowImage, 0.f, 1.f);
    TweenHandle keep = Tweens::DOMove(other, {1, 1, 1}, 1.f);

    EXPECT_EQ(Tweens::Kill(item), 2);       // by transform
    EXPECT_EQ(Tweens::Kill(glowImage), 1);  // by component
    Tweens::DOFade(glowImage, 0.f, 1.f);
    EXPECT_EQ(Tweens::Kill(glowObject), 2);  // by object: its transform and image
    EXPECT_EQ(Tweens::Kill(item), 0);
    EXPECT_TRUE(keep.IsValid());
    Frames(60);
    EXPECT_EQ(item.localScale(), Vec3::one());
    EXPECT_EQ(item.position(), Vec3::zero());
}

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
    // The diamond's bob: a chain that restarts in its own callback until the object dies.
    Transform& diamond = Make("Diamond");
    GameObject& go = diamond.gameObject();
    int legs = 0;
    float endY = 0.5f;
    std::function<void()> move = [&] {
        Tweens::DOMoveY(diamond, endY, 0.25f).SetEase(Ease::Flash).OnComplete([&] {
            ++legs;
            endY = endY == 0.5f ? 0.f : 0.5f;
            move();
        });
    };
    move();
    Tweens::DOScale(diamond, 0.f, 0.5f);
    engine.Destroy(&go, 0.6f);
    Frames(36);  // through the destruction
    const int legsAtDeath = legs;
    EXPECT_GE(legsAtDeath, 2);
    Frames(60);
    EXPECT_EQ(legs, legsAtDeath);
    EXPECT_EQ(tweens.activeCount(), 0u);
    EXPECT_FALSE(LoggedError());

    // Killing by a destroyed target's handle is a quiet no-op, completion included.
    Transform& box = Make("Box");
    bool called = false;
    TweenHandle h = Tweens::DOMove(box, {1, 0, 0}, 1.f).OnComplete([&] { called = true; });
    engine.Destroy(&box.gameObject());
    Frames(1);
    EXPECT_FALSE(h.IsValid());  // before any pass has noticed
    h.Kill(true);
    EXPECT_FALSE(called);
}

// ---------------------------------------------------------------- callbacks

TEST_F(TweenTest, CompletionCallbacksChainAndKillSafely) {
    // A walk loop between two points: each leg starts in the previous leg's callback and
    // joins the next frame's pass.
    Transform& walker = Make("Walker");
    const Vec3 p1{4, 0, 0}, p2{0, 0, 4};
    Vec3 endPoint = p1;
    std::vector<uint64_t> arrivals;
    std::function<void()> walk = [&] {
        Tweens::DOMove(walker, endPoint, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
            arrivals.push_back(engine.clock().frameCount());
            EXPECT_EQ(walker.position(), endPoint);
            endPoint = (endPoint - p2).sqrMagnitude() < 9.9999994e-11f ? p1 : p2;
            walk();
            EXPECT_EQ(walker.position(), arrivals.size() % 2 ? p1 : p2);  // not moved yet
        });
    };
    walk();
    Frames(90);
    EXPECT_EQ(arrivals, (std::vector<uint64_t>{30, 60, 90}));
    EXPECT_EQ(tweens.activeCount(), 1u);

    // A callback killing tweens later in the list stops them in the same pass.
    Transform& a = Make("A");
    Transform& b = Make("B");
    Tweens::DOMove(a, {1, 0, 0}, 0.1f).OnComplete([&] { Tweens::Kill(b); });
    Tweens::DOMove(b, {0, 1, 0}, 1.f).SetEase(Ease::Linear);
    Frames(6);
    EXPECT_EQ(a.position(), (Vec3{1, 0, 0}));
    ExpectNear(b.position(), {0, 5.f / 60.f, 0});

    // An error in a callback is logged and the pass goes on.
    Transform& c = Make("C");
    Tweens::DOMove(c, {1, 0, 0}, 0.f).OnComplete([] { throw std::runtime_error("boom"); });
    Tweens::DOMove(c, {1, 2, 0}, 0.f);
    Frames(1);
    EXPECT_TRUE(Debug::Contains("boom"));
    EXPECT_EQ(c.position(), (Vec3{1, 2, 0}));
}

TEST_F(TweenTest, FiniteLoopsAndBadInput) {
    Transform& t = Make("T");
    int done = 0;
    Tweens::DOMoveX(t, 1.f, 0.25f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++done; });
    Frames(20);
    EXPECT_NEAR(t.position().x, 1.f / 3.f, 1e-3f);  // second loop, from the start again
    Frames(25);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t.position().x, 1.f);

    // Unusable numbers are logged and replaced; nothing crashes.
    Debug::Clear();
    Transform& u = Make("U");
    EXPECT_TRUE(Tweens::DOScale(u, 3.f, NAN).IsValid());               // duration 0
    EXPECT_TRUE(Tweens::DOJump(u, {1, 0, 0}, 1.f, 0, 1.f).IsValid());  // one jump
    EXPECT_FALSE(Tweens::DOMove(u, {NAN, 0, 0}, 1.f).IsValid());       // refused
    Frames(1);
    EXPECT_EQ(u.localScale(), (Vec3{3, 3, 3}));
    EXPECT_TRUE(LoggedError());
}

TEST(TweenNoSystemTest, StartingWithoutASystemIsAnError) {
    Debug::SetEcho(false);
    Debug::Clear();
    Engine engine;
    Transform& t = engine.CreateGameObject("X").transform();
    TweenHandle h = Tweens::DOMove(t, {1, 1, 1}, 1.f).SetEase(Ease::Linear).OnComplete([] {});
    EXPECT_TRUE(h.IsNull());
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(Tweens::Kill(t), 0);
    EXPECT_TRUE(Debug::Contains("no tween system"));
}

}  // namespace
