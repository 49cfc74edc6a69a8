// The player bot's own logic: the shots it considers, the finger's error and its verdicts, on
// two small fixture levels (tests/levels/fixtures/bot): a straight track won in two shots and
// a dead end before water, which a careful player neither crosses nor jumps into.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "tools/level_bot.h"

using namespace wm;
using namespace wm::bot;

namespace {

const std::filesystem::path kFixtures =
    std::filesystem::path(WM_SOURCE_ASSETS_DIR).parent_path() / "tests/levels/fixtures/bot";

TEST(LevelBotShots, StayNaturalAroundTheWayAhead) {
    for (float straight : {0.f, 35.f, -80.f}) {
        auto coarse = CoarseShots(straight);
        ASSERT_FALSE(coarse.empty());
        bool fullStraight = false;
        for (Aim a : coarse) {
            EXPECT_TRUE(IsNatural(straight, a)) << a.dx << " " << a.dy;
            fullStraight |=
                std::fabs(PullOf(a) - 1.f) < 1e-3f && std::fabs(HeadingOf(a) - straight) < 1e-2f;
        }
        EXPECT_TRUE(fullStraight) << "a full shot straight ahead is always considered";
        // The closer look at the edge of the range stays inside it.
        for (Aim best : {AimFor(straight + 30.f, 1.f), AimFor(straight - 30.f, 0.3f)})
            for (Aim a : FineShots(straight, best))
                EXPECT_TRUE(IsNatural(straight, a)) << a.dx << " " << a.dy;
    }
    // The driver's sense of a drag: down fires forward, to the left sends the ball to +x.
    Aim forward = AimFor(0.f, 1.f), right = AimFor(90.f, 0.5f);
    EXPECT_NEAR(forward.dx, 0.f, 1e-6f);
    EXPECT_NEAR(forward.dy, 1.f, 1e-6f);
    EXPECT_NEAR(right.dx, -0.5f, 1e-6f);
    EXPECT_NEAR(right.dy, 0.f, 1e-6f);
}

TEST(LevelBotShots, FingerErrorIsUpToAFingersWidthEachWay) {
    std::mt19937 rng(7), again(7), other(8);
    float minX = 1, maxX = -1, minY = 1, maxY = -1;
    for (int i = 0; i < 2000; ++i) {
        Aim base = AimFor(10.f, 0.6f);
        Aim e = WithError(base, rng);
        float ex = e.dx - base.dx, ey = e.dy - base.dy;
        minX = std::min(minX, ex), maxX = std::max(maxX, ex);
        minY = std::min(minY, ey), maxY = std::max(maxY, ey);
        Aim same = WithError(base, again);
        ASSERT_EQ(e.dx, same.dx);  // a seed replays its try exactly
        // A full pull stays inside the ring.
        EXPECT_LE(PullOf(WithError(AimFor(0.f, 1.f), other)), 1.f + 1e-6f);
    }
    EXPECT_GE(minX, -kFingerError);
    EXPECT_LE(maxX, kFingerError);
    EXPECT_GE(minY, -kFingerError);
    EXPECT_LE(maxY, kFingerError);
    EXPECT_LT(minX, -0.04f);  // the whole range is used, both ways
    EXPECT_GT(maxX, 0.04f);
    EXPECT_LT(minY, -0.04f);
    EXPECT_GT(maxY, 0.04f);
}

TEST(LevelBotVerdicts, LossCauseByWhereTheBallWas) {
    EXPECT_EQ(LossCause({0.f, -0.4f, 10.f}), Verdict::Water);
    EXPECT_EQ(LossCause({1.f, 0.5f, 10.f}), Verdict::Lethal);
    EXPECT_EQ(LossCause({1.f, 1.4f, 30.f}), Verdict::Lethal);  // on a raised bridge
}

TEST(LevelBotVerdicts, WinsTheEasyFixtureAndIsStuckAtTheDeadEnd) {
    BotOptions o;
    o.assetsDir = kFixtures;
    auto results = PlayLevels({1, 2}, 2, 2, o);
    ASSERT_EQ(results.size(), 4u);
    LevelSummary easy = Summarize(1, results), dead = Summarize(2, results);
    EXPECT_EQ(easy.wins, 2);
    EXPECT_EQ(easy.medianShots, 2.f);  // 24 m at about 16 m a full shot
    EXPECT_GT(easy.medianSeconds, 2.f);
    EXPECT_EQ(dead.wins, 0);
    // It creeps to the edge; once even its weakest shot rolls further than the track left, it
    // stops making progress or rolls in.
    EXPECT_TRUE(dead.commonLoss == Verdict::Stuck || dead.commonLoss == Verdict::Water)
        << Name(dead.commonLoss);

    // Out of shots before the finish: stuck.
    o.maxShots = 1;
    auto once = PlayLevels({1}, 1, 1, o);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].verdict, Verdict::Stuck);
}

TEST(LevelBotVerdicts, SummaryAndTable) {
    std::vector<TryResult> tries = {
        {3, 1, Verdict::Win, 3, 20.f, 2},   {3, 2, Verdict::Win, 5, 30.f, 1},
        {3, 3, Verdict::Lethal, 2, 9.f, 0}, {3, 4, Verdict::Water, 4, 12.f, 0},
        {3, 5, Verdict::Lethal, 1, 4.f, 0}, {4, 1, Verdict::Win, 9, 50.f, 0}};
    LevelSummary s = Summarize(3, tries);
    EXPECT_EQ(s.tries, 5);
    EXPECT_FLOAT_EQ(s.winRate, 0.4f);
    EXPECT_FLOAT_EQ(s.medianShots, 4.f);
    EXPECT_FLOAT_EQ(s.medianSeconds, 25.f);
    EXPECT_EQ(s.commonLoss, Verdict::Lethal);
    std::string md = MarkdownTable({s}, "levels-curve.png", "note");
    EXPECT_NE(md.find("| 3 | 5 | 40 % | 4.0 | 25.0 | lethal obstacle |"), std::string::npos) << md;
    EXPECT_NE(md.find("(levels-curve.png)"), std::string::npos);
}

}  // namespace
