// GL-free frame pieces: confetti bursts on game time, canvas fitting (letterbox) and the
// interface's 2D transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/graphics/ParticleBurst.h"
#include "engine/graphics/RenderTypes.h"

namespace wm {
namespace {

// Height is y, which points up here, so falling pieces lower the mean. An empty list gives 0
// instead of a division by zero.
float MeanHeight(const std::vector<Particle>& ps) {
    float y = 0;
    for (auto& p : ps) y += p.position.y;
    return ps.empty() ? 0 : y / ps.size();
}

TEST(ParticleBurst, FliesOutThenFallsAndEndsAfterItsDuration) {
    ParticleBurst b;
    BurstSettings s;
    s.count = 40;
    const Vec3 origin{0, 1, 5};
    b.Play(origin, s, 3);
    std::vector<Particle> ps;
    b.AppendTo(ps);
    ASSERT_EQ(ps.size(), 40u);

    float peak = 0;
    for (int i = 0; i < 12; ++i) b.Advance(1 / 60.f);  // 0.2 s
    // Emptied before each refill, so that the averages describe one moment only.
    ps.clear();
    b.AppendTo(ps);
    float spread = 0;
    for (auto& p : ps) spread += Distance(p.position, origin);
    EXPECT_GT(spread / ps.size(), 0.6f) << "pieces fly outwards";
    peak = MeanHeight(ps);
    // 12 + 30 steps make 42 / 60 = 0.7 s, late enough for the pieces to fall but still inside the
    // burst's 0.8 s.
    for (int i = 0; i < 30; ++i) b.Advance(1 / 60.f);  // 0.7 s
    ps.clear();
    b.AppendTo(ps);
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_LT(MeanHeight(ps), peak) << "and fall";
    for (auto& p : ps) EXPECT_LT(p.size, s.size * 1.3f);
    // The total is now 52 / 60 = 0.87 s; an ended burst must hand out no pieces at all.
    for (int i = 0; i < 10; ++i) b.Advance(1 / 60.f);  // past 0.8 s
    EXPECT_FALSE(b.IsPlaying());
    ps.clear();
    b.AppendTo(ps);
    EXPECT_TRUE(ps.empty());
}

TEST(ParticleBurst, SameSeedSameBurstAndBadInputIsTamed) {
    auto run = [](uint32_t seed) {
        ParticleBurst b;
        b.Play({0, 0, 0}, {}, seed);
        for (int i = 0; i < 20; ++i) b.Advance(1 / 60.f);
        std::vector<Particle> ps;
        b.AppendTo(ps);
        return ps;
    };
    auto a = run(9), b = run(9), c = run(10);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
    // The seed alone decides the burst, so a different one must already move the first piece.
    EXPECT_NE(a[0].position, c[0].position);

    ParticleBurst burst;
    BurstSettings s;
    // The count is cut to 500. The duration of -1 must still give a live burst, since an ended one
    // would append nothing.
    s.count = 100000;
    s.duration = -1;
    burst.Play({}, s, 1);
    std::vector<Particle> ps;
    burst.AppendTo(ps);
    EXPECT_EQ(ps.size(), 500u);
    // A NaN added to the clock would stay there for good, and a negative step would turn it back;
    // both must leave it at 0.
    burst.Advance(std::numeric_limits<float>::quiet_NaN());
    burst.Advance(-5);
    EXPECT_FLOAT_EQ(burst.elapsed(), 0.f);
    burst.Advance(1e9f);  // a debugger pause: one clamped step, not a jump to the end of time
    EXPECT_LE(burst.elapsed(), 0.25f);
}

TEST(FitCanvas, GrowsFromNineBySixteenToNineByTwentyOneAndCentresTheRest) {
    struct Case {
        int w, h;
        Viewport want;
    };
    const Case cases[] = {
        {720, 1280, {720, 1280, 0, 0, 720, 1280, 1280}},
        {1440, 2560, {1440, 2560, 0, 0, 1440, 2560, 1280}},
        {1000, 1000, {1000, 1000, 218, 0, 563, 1000, 1280}},  // wider than 9:16: side bars
        {720, 1560, {720, 1560, 0, 0, 720, 1560, 1560}},      // 19.5:9 fills, taller canvas
        {1170, 2532, {1170, 2532, 0, 0, 1170, 2532, 720.f * 2532 / 1170}},
        {720, 1680, {720, 1680, 0, 0, 720, 1680, 1680}},    // 21:9, the tallest canvas
        {720, 2000, {720, 2000, 0, 160, 720, 1680, 1680}},  // taller still: bars above and below
        {0, -4, {1, 1, 0, 0, 1, 1, 1280}},                  // minimised: still drawable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Viewport v = FitCanvas(c.w, c.h);
        EXPECT_EQ(v.width, c.want.width);
        EXPECT_EQ(v.height, c.want.height);
        EXPECT_EQ(v.canvasX, c.want.canvasX);
        EXPECT_EQ(v.canvasY, c.want.canvasY);
        EXPECT_EQ(v.canvasW, c.want.canvasW);
        EXPECT_EQ(v.canvasH, c.want.canvasH);
        EXPECT_FLOAT_EQ(v.uiHeight, c.want.uiHeight);
        // The picture keeps the canvas's proportions, whatever the rounding.
        if (v.canvasH > 1) {
            EXPECT_NEAR(v.canvasW / double(v.canvasH), kCanvasWidth / v.uiHeight, 0.002);
        }
        EXPECT_LT(v.safeTop, 0) << "the drawable alone says nothing of insets";
    }
}

TEST(Affine2D, TurnsAndScalesAboutItsPivot) {
    const Vec2 pivot{360, 1000};
    Affine2D t = Affine2D::About(pivot, 90.f);
    // The pivot is the one point that a turn must leave where it is.
    Vec2 same = t.Apply(pivot);
    EXPECT_NEAR(same.x, pivot.x, 1e-3f);
    EXPECT_NEAR(same.y, pivot.y, 1e-3f);
    // Counter-clockwise on screen: right of the pivot goes up (smaller y).
    Vec2 up = t.Apply(pivot + Vec2{10, 0});
    EXPECT_NEAR(up.x, pivot.x, 1e-3f);
    EXPECT_NEAR(up.y, pivot.y - 10, 1e-3f);
    // A pressed button at 0.94 shrinks towards its centre.
    Affine2D press = Affine2D::About({360, 1020}, 0, {0.94f, 0.94f});
    Vec2 corner = press.Apply({180, 972});
    // The corner lies 180 left of the centre and 48 above it, so it moves to 360 - 169.2 = 190.8
    // and 1020 - 45.12 = 974.88.
    EXPECT_NEAR(corner.x, 360 - 180 * 0.94f, 1e-3f);
    EXPECT_NEAR(corner.y, 1020 - 48 * 0.94f, 1e-3f);
    // Composition applies the right-hand transform first.
    Affine2D moveThenScale = Affine2D::Scale({2, 2}) * Affine2D::Translate({1, 0});
    // The origin moves to (1, 0) and is then doubled to (2, 0); the other order would give (1, 0).
    EXPECT_EQ(moveThenScale.Apply({0, 0}), (Vec2{2, 0}));
}

}  // namespace
}  // namespace wm
