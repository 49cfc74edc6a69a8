// The scene's resolution against the frame time: down at once when frames are slow, never
// below the floor or above the density (capped at 2), up again slowly when they hold.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/window/FrameBudget.h"

namespace wm {
namespace {

// Feeds `frames` intervals of `ms`; returns how many changed the scale.
int Feed(FrameBudget& b, float ms, int frames) {
    int changes = 0;
    for (int i = 0; i < frames; ++i) changes += b.Frame(ms) ? 1 : 0;
    return changes;
}

TEST(FrameBudgetTest, StartsAtTheDensityCappedAtTwoOrLowOnASoftwareRasteriser) {
    struct Case {
        float density;
        bool startLow;
        float scale;
    } cases[] = {{3.f, false, 2.f}, {1.5f, false, 1.5f}, {1.f, false, 1.f},
                 {3.f, true, 0.5f}, {0.f, false, 1.f},   {NAN, false, 1.f}};
    for (const Case& c : cases) {
        FrameBudget b(c.density, c.startLow);
        EXPECT_FLOAT_EQ(b.scale(), c.scale) << c.density << " " << c.startLow;
        EXPECT_LE(b.rendererScale(), 1.f);
        EXPECT_NEAR(b.rendererScale() * b.density(), b.scale(), 1e-5f);
    }
}

TEST(FrameBudgetTest, SlowFramesBringTheScaleDownToTheFloorAndNoFurther) {
    FrameBudget b(3.f);
    Feed(b, 33.f, 30);  // one window at 30 fps: down by the square root of the overshoot
    EXPECT_LT(b.scale(), 2.f * 0.75f);
    EXPECT_GT(b.scale(), 2.f * 0.6f - 1e-4f);
    Feed(b, 100.f, 30 * 20);
    EXPECT_FLOAT_EQ(b.scale(), 0.5f);
}

TEST(FrameBudgetTest, HeldFramesKeepTheScaleAndAwayGapsAreNotSlowness) {
    FrameBudget b(3.f);
    EXPECT_EQ(Feed(b, 16.7f, 30 * 10), 0);
    EXPECT_FLOAT_EQ(b.scale(), 2.f);
    // A tab in the background: one long gap between frames, then frames as before.
    EXPECT_FALSE(b.Frame(5000.f));
    EXPECT_FALSE(b.Frame(-1.f));
    EXPECT_FALSE(b.Frame(NAN));
    EXPECT_EQ(Feed(b, 16.7f, 30 * 4), 0);
    EXPECT_FLOAT_EQ(b.scale(), 2.f);
}

TEST(FrameBudgetTest, FastFramesClimbBackStepByStepToTheCap) {
    FrameBudget b(3.f, true);
    int changes = Feed(b, 10.f, 30 * 4 - 1);
    EXPECT_EQ(changes, 0) << "no step before four held windows";
    EXPECT_TRUE(b.Frame(10.f));
    EXPECT_NEAR(b.scale(), 0.5f * 1.12f, 1e-5f);
    Feed(b, 10.f, 30 * 4 * 20);
    EXPECT_FLOAT_EQ(b.scale(), 2.f);
}

TEST(FrameBudgetTest, TriesThatAreUndoneComeLessAndLessOften) {
    // A device that holds 60 fps up to one scale and drops to 40 fps above it: every try
    // above costs half a second of slow frames, so the tries must thin out (without the
    // growing wait there would be one every 2.5 s, 40 in the 100 s looked at).
    FrameBudget b(2.f);
    Feed(b, 40.f, 30 * 3);
    const float limit = b.scale() * 1.05f;
    int slowLater = 0;
    for (int f = 0; f < 60 * 200; ++f) {
        bool slow = b.scale() > limit;
        b.Frame(slow ? 25.f : 16.f);
        if (slow && f >= 60 * 100 && f % 30 == 0) ++slowLater;
    }
    EXPECT_LE(slowLater, 8);
    EXPECT_GE(b.scale(), limit / 1.3f) << "it stays near what the device holds";
}

TEST(FrameBudgetTest, ANewDensityKeepsTheScaleWithinItsCap) {
    FrameBudget b(3.f);
    b.SetDensity(1.f);
    EXPECT_FLOAT_EQ(b.scale(), 1.f);
    EXPECT_FLOAT_EQ(b.rendererScale(), 1.f);
    b.SetDensity(3.f);
    EXPECT_FLOAT_EQ(b.scale(), 1.f);  // stays, and may climb from there
}

}  // namespace
}  // namespace wm
