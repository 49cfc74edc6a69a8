// The player bot's own logic: the shots it considers, the finger's error, what it sees and its
// verdicts; small maps drawn here, two fixture levels (tests/levels/fixtures/bot: a straight
// track won in two shots and a dead end before water) and the shipped level 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "tests/support/Harness.h"
#include "tools/bot_game.h"
#include "tools/fairness.h"
#include "tools/level_bot.h"

using namespace wm;
using namespace wm::bot;

namespace {

const std::filesystem::path kSource = std::filesystem::path(WM_SOURCE_ASSETS_DIR).parent_path();
const std::filesystem::path kFixtures = kSource / "tests/levels/fixtures/bot";

TEST(LevelBotShots, PersonShotsAreThreePullsByFiveHeadingsRoundTheWay) {
    for (float way : {0.f, 35.f, -80.f, 170.f}) {
        auto shots = PersonShots(way);
        ASSERT_EQ(shots.size(), 15u);
        std::set<std::pair<int, int>> seen;  // (pull, heading off the way) in hundredths, degrees
        for (Aim a : shots) {
            float off = AngleDiff(HeadingOf(a), way);
            EXPECT_LE(std::fabs(off), kPersonMaxOffAxis + 1e-3f) << way;
            seen.insert({static_cast<int>(std::lround(PullOf(a) * 100.f)),
                         static_cast<int>(std::lround(off))});
        }
        std::set<std::pair<int, int>> want;
        for (float p : kPersonPulls)
            for (float h : kPersonHeadings)
                want.insert({static_cast<int>(std::lround(p * 100.f)), static_cast<int>(h)});
        EXPECT_EQ(seen, want) << "way " << way << ": every pull with every heading, once";
    }
    // The driver's sense of a drag: down fires forward, to the left sends the ball to +x.
    Aim forward = AimFor(0.f, 1.f), right = AimFor(90.f, 0.5f);
    EXPECT_NEAR(forward.dx, 0.f, 1e-6f);
    EXPECT_NEAR(forward.dy, 1.f, 1e-6f);
    EXPECT_NEAR(right.dx, -0.5f, 1e-6f);
    EXPECT_NEAR(right.dy, 0.f, 1e-6f);
}

TEST(LevelBotShots, ErrorGridIsNinePointsOfAFingersWidthInTheRing) {
    struct Case {
        Aim aim;
        int onRing;  // grid points the ring holds back (a full pull's outer ones)
    };
    for (Case c : {Case{{0.f, 0.6f}, 0}, Case{{0.3f, -0.2f}, 0}, Case{{0.f, 1.f}, 6},
                   Case{{-0.7071f, 0.7071f}, 6}}) {
        auto grid = ErrorGrid(c.aim);
        EXPECT_EQ(grid[0].dx, c.aim.dx);  // the centre is the aim itself
        EXPECT_EQ(grid[0].dy, c.aim.dy);
        std::set<std::pair<int, int>> offsets;  // in fingers' widths, of the points left free
        int onRing = 0;
        for (Aim g : grid) {
            EXPECT_LE(PullOf(g), 1.f + 1e-6f);
            if (PullOf(g) > 1.f - 1e-4f) {
                ++onRing;
                continue;
            }
            offsets.insert({static_cast<int>(std::lround((g.dx - c.aim.dx) / kFingerError)),
                            static_cast<int>(std::lround((g.dy - c.aim.dy) / kFingerError))});
            EXPECT_NEAR(std::fabs(g.dx - c.aim.dx), 0.f, kFingerError + 1e-5f);
        }
        EXPECT_EQ(onRing, c.onRing) << c.aim.dx << " " << c.aim.dy;
        // The others: corners, edge midpoints and centre, each once.
        EXPECT_EQ(offsets.size(), 9u - static_cast<size_t>(c.onRing)) << c.aim.dx;
        for (auto [x, y] : offsets) {
            EXPECT_LE(std::abs(x), 1);
            EXPECT_LE(std::abs(y), 1);
        }
    }
    // A full pull straight down: the row nearer the centre stays as it is.
    auto full = ErrorGrid({0.f, 1.f});
    int inside = 0;
    for (Aim g : full) inside += std::fabs(g.dy - 0.95f) < 1e-5f;
    EXPECT_EQ(inside, 3);
}

TEST(LevelBotShots, OldShotsStayNaturalAroundTheWayAhead) {
    for (float straight : {0.f, 35.f, -80.f}) {
        auto coarse = CoarseShots(straight);
        ASSERT_FALSE(coarse.empty());
        for (Aim a : coarse) EXPECT_TRUE(IsNatural(straight, a)) << a.dx << " " << a.dy;
        for (Aim best : {AimFor(straight + 30.f, 1.f), AimFor(straight - 30.f, 0.3f)})
            for (Aim a : FineShots(straight, best))
                EXPECT_TRUE(IsNatural(straight, a)) << a.dx << " " << a.dy;
    }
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

// A camera as the game's follow camera frames the ball: 6.5 m above and 7.5 m behind it,
// looking at the track 4 m ahead, 55 degrees high on the 720 x 1280 canvas; +x is to the right.
// Below a band of 190 px it shows the track up to about 34 m ahead, and 3 m to either side at
// the ball, 5.5 m at 10 m ahead.
ToScreen FollowView(Vec3 ball) {
    return [ball](Vec3 w) {
        Vec3 eye = ball + Vec3{0, 6.5f, -7.5f};
        float len = std::hypot(6.5f, 11.5f);
        Vec3 forward{0, -6.5f / len, 11.5f / len}, up{0, forward.z, -forward.y};
        Vec3 d = w - eye;
        float depth = d.x * forward.x + d.y * forward.y + d.z * forward.z;
        float t = std::tan(27.5f * kDeg2Rad), aspect = 720.f / 1280.f;
        float vy = d.y * up.y + d.z * up.z;
        return Vec3{360.f + d.x / (depth * t * aspect) * 360.f, 640.f - vy / (depth * t) * 640.f,
                    depth};
    };
}

TEST(LevelBotView, SeesOnlyWhatTheScreenShowsBelowTheBand) {
    // A straight track 6 m wide and 64 m long; the finish at z = 50.
    TrackMap straight = TrackMap::FromRects({{-3, -4, 3, 60}}, {0, 0, 50});
    // A narrow track that turns right 10 m ahead and runs off the screen's right side.
    TrackMap bend = TrackMap::FromRects({{-1, -4, 1, 11}, {-1, 9, 40, 11}}, {38, 0, 10});
    // The same bend after a track wider than the screen round the ball.
    TrackMap wide =
        TrackMap::FromRects({{-12, -4, 12, 6}, {-1, 6, 1, 11}, {-1, 9, 40, 11}}, {38, 0, 10});
    // A corner to the right just ahead: the track fills the screen's bottom, both its edges
    // run off the sides from there, the way out is the right one, higher up.
    TrackMap corner = TrackMap::FromRects({{-3, -4, 3, 16}, {3, 12, 30, 18}}, {28, 0, 15});
    struct Case {
        const char* what;
        const TrackMap& map;
        Vec3 ball;
        float hud;
        bool finish;     // the finish is in view
        float way;       // the heading of the way seen (degrees, within 25)
        Vec3 near, far;  // two rests: `far` is further along the way as the player sees it
    };
    // clang-format off
    const Case cases[] = {
        {"finish beyond the view: the way leads to the top edge",
         straight, {0, 0.5f, 0}, 190, false, 0, {0, 0.5f, 8}, {0, 0.5f, 16}},
        {"a rest out of view ahead beats one in view",
         straight, {0, 0.5f, 0}, 190, false, 0, {0, 0.5f, 30}, {0, 0.5f, 40}},
        {"the finish on screen below the band",
         straight, {0, 0.5f, 25}, 190, true, 0, {0, 0.5f, 35}, {0, 0.5f, 49}},
        {"the same finish under a deeper band",
         straight, {0, 0.5f, 25}, 300, false, 0, {0, 0.5f, 35}, {0, 0.5f, 44}},
        {"a bend off the screen's side: the way turns with the track",
         bend, {0, 0.5f, 6}, 190, false, 45, {0, 0.5f, 8}, {3, 0.5f, 10}},
        {"a wide track's sides down to the bottom are no ways out",
         wide, {0, 0.5f, 0}, 190, false, 5, {0, 0.5f, 2}, {0, 0.5f, 8}},
        {"a corner: the way out higher up the screen",
         corner, {0.5f, 0.5f, 13}, 190, false, 45, {0, 0.5f, 14}, {6, 0.5f, 15}},
    };
    // clang-format on
    for (const Case& c : cases) {
        View v = View::Look(c.map, FollowView(c.ball), c.ball, c.hud);
        EXPECT_EQ(v.finishInView(), c.finish) << c.what;
        EXPECT_NEAR(AngleDiff(v.WayAhead(), c.way), 0.f, 25.f) << c.what;
        EXPECT_GT(v.Progress(c.far), v.Progress(c.near)) << c.what;
        EXPECT_TRUE(v.Sees(c.ball)) << c.what;
        EXPECT_FALSE(v.Sees(c.ball + Vec3{0, 0, 40})) << c.what << ": above the band";
        EXPECT_FALSE(v.Sees(c.ball + Vec3{0, 0, -9})) << c.what << ": below the screen";
        if (!c.finish) {
            EXPECT_GT(v.exits(), 0) << c.what;
        }
    }
    View v = View::Look(bend, FollowView({0, 0.5f, 6}), {0, 0.5f, 6}, 190);
    // Out of view past the way's exit off the side: ahead of any rest in view.
    EXPECT_GT(v.Progress({8, 0.5f, 10}), v.Progress({2, 0.5f, 10}));
    // Off any ground it sees: measured only by how far up the screen it went.
    EXPECT_LT(v.Progress({-20, 0.5f, 30}), v.Progress({0, 0.5f, 2}));
}

TEST(LevelBotWays, OneWayPerBranchAheadAlongTheTrack) {
    // A fork as the level designs build it: a pad, a narrow lane straight on and a wider one
    // 4.6 m to the side, a pad after.
    TrackMap fork = TrackMap::FromRects({{-3, -4, 3, 10},
                                         {-3, 10, 8, 14},
                                         {-0.9f, 14, 0.9f, 30},
                                         {3.3f, 14, 5.9f, 30},
                                         {-3, 30, 8, 34},
                                         {-3, 34, 3, 60}},
                                        {0, 0, 55});
    TrackMap bend = TrackMap::FromRects({{-3, -4, 3, 8}, {-3, 2, 30, 8}}, {28, 0, 5});
    TrackMap straight = TrackMap::FromRects({{-3, -4, 3, 60}}, {0, 0, 50});
    struct Case {
        const char* what;
        const TrackMap& map;
        Vec3 from;
        std::vector<float> ways;  // headings, degrees (each within 8)
    };
    const Case cases[] = {
        {"a straight track", straight, {1.5f, 0.5f, 5}, {-7}},
        {"on a fork's pad: both lanes", fork, {2.5f, 0.5f, 12}, {-12, 11}},
        {"before the fork, 12 m out: one way", fork, {0, 0.5f, -2}, {0}},
        {"a bend to the right: straight at its middle", bend, {0, 0.5f, 0}, {63}},
        {"next to the finish", straight, {0, 0.5f, 47}, {0}},
    };
    for (const Case& c : cases) {
        auto ways = WaysAhead(c.map, c.from);
        ASSERT_EQ(ways.size(), c.ways.size()) << c.what;
        std::sort(ways.begin(), ways.end());
        for (size_t i = 0; i < ways.size(); ++i)
            EXPECT_NEAR(AngleDiff(ways[i], c.ways[i]), 0.f, 8.f) << c.what << " way " << i;
    }
}

TEST(LevelBotVerdicts, LossCauseByWhereTheBallWas) {
    EXPECT_EQ(LossCause({0.f, -0.4f, 10.f}), Verdict::Water);
    EXPECT_EQ(LossCause({1.f, 0.5f, 10.f}), Verdict::Lethal);
    EXPECT_EQ(LossCause({1.f, 1.4f, 30.f}), Verdict::Lethal);  // on a raised bridge
}

TEST(LevelBotVerdicts, EachPlayerOnTheEasyFixtureAndTheDeadEnd) {
    BotOptions o;
    o.assetsDir = kFixtures;
    for (Model m : {Model::Person, Model::Hasty, Model::Old, Model::Naive}) {
        o.model = m;
        auto results = PlayLevels({1, 2}, 2, 2, o);
        ASSERT_EQ(results.size(), 4u);
        LevelSummary easy = Summarize(1, results), dead = Summarize(2, results);
        EXPECT_EQ(easy.wins, 2) << Name(m);
        EXPECT_EQ(easy.medianShots, 2.f) << Name(m);  // 24 m at about 16 m a full shot
        EXPECT_GT(easy.medianSeconds, 2.f) << Name(m);
        EXPECT_EQ(dead.wins, 0) << Name(m);
        if (m == Model::Naive) {
            EXPECT_EQ(dead.commonLoss, Verdict::Water) << "a full shot into the gap";
        } else {
            // It creeps to the edge; once even its weakest shot rolls further than the track
            // left, it stops making progress or rolls in.
            EXPECT_TRUE(dead.commonLoss == Verdict::Stuck || dead.commonLoss == Verdict::Water)
                << Name(m) << ": " << Name(dead.commonLoss);
        }
    }
    // Out of shots before the finish: stuck.
    o.model = Model::Person;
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
    EXPECT_FLOAT_EQ(s.medianAnimals, 1.5f);  // of the won tries only
    EXPECT_EQ(s.commonLoss, Verdict::Lethal);
    std::string md = MarkdownTable({s}, "levels-curve.png", "note", {{3, 0.96f}});
    EXPECT_NE(md.find("| 3 | 5 | 40 % | 4.0 | 1.5 | lethal obstacle | 96 % |"), std::string::npos)
        << md;
    EXPECT_NE(md.find("(levels-curve.png)"), std::string::npos);

    // The old curve comes from such a table, written earlier.
    wm::test::TempDir dir;
    auto file = dir.path() / "old.md";
    std::ofstream(file) << MarkdownTable({s, Summarize(4, tries)}, "", "note") << "| x | y |\n";
    auto old = ReadWinRates(file);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_FLOAT_EQ(old[3], 0.4f);
    EXPECT_FLOAT_EQ(old[4], 1.f);
    EXPECT_TRUE(ReadWinRates(dir.path() / "none.md").empty());
}

TEST(LevelFairness, RefusesAPullIntoTheWaterAndKeepsAFairTrack) {
    BotOptions o;
    o.assetsDir = kFixtures;
    auto reports = CheckFairnessLevels({1, 2}, {}, 2, o);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].refusals.empty()) << reports[0].refusals.front();
    EXPECT_EQ(reports[0].places, 1);
    ASSERT_EQ(reports[1].refusals.size(), 1u);
    const std::string& why = reports[1].refusals[0];
    EXPECT_NE(why.find("Level 2: from the start (0.0, 0.0)"), std::string::npos) << why;
    EXPECT_NE(why.find("1.00 falls into the water"), std::string::npos) << why;
    EXPECT_GT(reports[1].probes, 5);
}

TEST(LevelFairness, WaterEdgesStopAtRails) {
    // Shipped level 1: a 6 m track from z = -4 with a rail across its back, a gap at 18..19.
    Session s(1, {});
    s.d().Execute("wait 0.5");
    GameObject* root = s.LevelRoot();
    ASSERT_NE(root, nullptr);
    struct Case {
        Vec3 ball;
        float edge;  // metres, or -1 for none within 1 m
    };
    for (Case c : {Case{{0, 0.5f, 10}, -1}, Case{{0, 0.5f, -3.3f}, -1},
                   Case{{2.5f, 0.5f, 10}, 0.5f}, Case{{0, 0.5f, 17.4f}, 0.6f}}) {
        float got = WaterEdgeWithin(*root, c.ball, kFairEdge);
        if (c.edge < 0)
            EXPECT_LT(got, 0.f) << c.ball.x << " " << c.ball.z;
        else
            EXPECT_NEAR(got, c.edge, 0.06f) << c.ball.x << " " << c.ball.z;
    }
}

TEST(LevelFairness, ASeamBetweenPiecesIsNoEdge) {
    // Shipped level 18: its first ramp's slab meets the flat at z = 24.7, leaving a sliver of a
    // centimetre under the surface where neither box reaches.
    Session s(18, {});
    s.d().Execute("wait 0.5");
    GameObject* root = s.LevelRoot();
    ASSERT_NE(root, nullptr);
    for (float z : {23.9f, 24.0f, 24.2f, 25.3f})
        EXPECT_LT(WaterEdgeWithin(*root, {-0.3f, 0.5f, z}, kFairEdge), 0.f) << z;
}

TEST(LevelFairness, ReadsTheRecordedScripts) {
    std::string why;
    auto scripts = ReadLevelScripts(kSource / "tests/levels/scripts.json", &why);
    ASSERT_FALSE(scripts.empty()) << why;
    wm::test::TempDir dir;
    {
        wm::test::Game g(dir.path());
        EXPECT_EQ(static_cast<int>(scripts.size()), Resources::CountFolder("Levels"));
    }
    for (auto& [level, lines] : scripts) {
        ASSERT_GE(lines.size(), 2u) << level;
        EXPECT_EQ(lines.front().rfind("shoot ", 0), 0u) << level;
        EXPECT_EQ(lines.back().rfind("wait ", 0), 0u) << level;
    }
    struct Broken {
        const char* text;
        const char* why;
    } cases[] = {{"const int x = 1;", "not a JSON object"},
                 {R"({"one": ["shoot 0 1"]})", "\"one\" is not a level number"},
                 {R"({"3": "shoot 0 1"})", "level 3: not a list of lines"},
                 {R"({"3": [1]})", "level 3: a line is not text"},
                 {"{}", "no scripts"}};
    for (const Broken& c : cases) {
        auto broken = dir.path() / "broken.json";
        std::ofstream(broken) << c.text;
        EXPECT_TRUE(ReadLevelScripts(broken, &why).empty()) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    EXPECT_TRUE(ReadLevelScripts(dir.path() / "missing.json", &why).empty());
    EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
}

}  // namespace
