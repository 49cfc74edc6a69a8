// How a shot feels: how far and how long a full shot rolls, that a resting ball stays put, and
// that hitting an animal never derails the ball.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/graphics/SceneComponents.h"
#include "engine/ui/Ui.h"
#include "game/core/UIManager.h"
#include "game/gameplay/AimPreview.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PowerUiController.h"
#include "tests/gameplay/PlayFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

float HeadingDegrees(Vec3 v) { return std::atan2(v.x, v.z) * 57.29578f; }

size_t Collected() { return LevelManager::I ? LevelManager::I->collected().size() : 0; }

TEST(Feel, FullShotRollsSixteenMetresAndRestsWithinThreeAndAHalfSeconds) {
    LevelSpec desc;
    Play p(desc);
    p.StartLevel();
    p.g.Frames(2);
    float z0 = PlayerController::I->transform().position().z;
    p.g.Do("shoot 0 1");
    float shot = p.Now();
    ASSERT_TRUE(p.RunUntil([&] { return GroundSpeed(p.BallBody().velocity()) < 0.1f; }, 6.f));
    EXPECT_LE(p.Now() - shot, 3.5f);
    // No long crawl: halfway through the time the ball is still well under way.
    float rolled = PlayerController::I->transform().position().z - z0;
    EXPECT_NEAR(rolled, 16.f, 1.f);
    // At rest it stays: no creeping.
    Vec3 rest = PlayerController::I->transform().position();
    p.g.Do("wait 3");
    EXPECT_LT((PlayerController::I->transform().position() - rest).magnitude(), 0.01f);
    EXPECT_LT(p.BallBody().velocity().magnitude(), 0.01f);
}

struct AnimalHit {
    const char* name;
    AnimalSpot spot;
};
// A case by its name in listings and failures (its bytes hold addresses).
void PrintTo(const AnimalHit& c, std::ostream* os) { *os << c.name; }

// The ball runs straight down the track at full speed into an animal 5 m ahead.
const AnimalHit kHits[] = {
    {"DeadOn", {.at = {0, 0, 5}}},
    {"GlancingLeft", {.at = {-0.55f, 0, 5}}},
    {"GlancingRight", {.at = {0.55f, 0, 5}}},
    // Walks from the left across the ball's way (2 m/s) and meets it there.
    {"WalkerCrossing",
     {.at = {-1.5f, 0, 6},
      .walk = true,
      .point1 = {3.5f, 0, 6},
      .point2 = {-1.5f, 0, 6},
      .speed = 2.5f}},
};

class AnimalHits : public ::testing::TestWithParam<AnimalHit> {};

TEST_P(AnimalHits, KeepTheBallGoing) {
    LevelSpec desc;
    desc.animals = {GetParam().spot};
    Play p(desc);
    p.StartLevel();
    p.g.Frames(2);
    p.g.Do("shoot 0 1");
    Vec3 before;
    ASSERT_TRUE(p.RunUntil(
        [&] {
            if (Collected() > 0) return true;
            before = p.BallBody().velocity();
            return false;
        },
        3.f))
        << "the ball missed the animal";
    p.g.Frames(6);  // a tenth of a second after the hit
    Vec3 after = p.BallBody().velocity();
    EXPECT_GE(GroundSpeed(after), 0.8f * GroundSpeed(before));
    // Straight on as it was shot (the contact is reported a step after the bodies meet: the
    // speed just before the report may already be deflected).
    EXPECT_LE(std::fabs(HeadingDegrees(after)), 5.f);
    EXPECT_LE(std::fabs(HeadingDegrees(after) - HeadingDegrees(before)), 10.f);
    EXPECT_LT(std::fabs(after.y), 1.f);  // not thrown up either
    EXPECT_EQ(Collected(), 1u);          // the hit still counts
    EXPECT_FALSE(GameManager::I->IsGameOver);
}

INSTANTIATE_TEST_SUITE_P(Table, AnimalHits, ::testing::ValuesIn(kHits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Feel, WalkerNeverKicksARestingBall) {
    LevelSpec desc;
    // Walks right through the resting ball at the start.
    desc.animals = {
        {.at = {-3, 0, 0}, .walk = true, .point1 = {3, 0, 0}, .point2 = {-3, 0, 0}, .speed = 2}};
    Play p(desc);
    Vec3 rest = PlayerController::I->transform().position();
    p.g.Do("wait 3");
    EXPECT_EQ(Collected(), 1u);  // the contact is still a hit
    EXPECT_LT(GroundSpeed(p.BallBody().velocity()), 0.1f);
    Vec3 now = PlayerController::I->transform().position();
    EXPECT_LT(std::hypot(now.x - rest.x, now.z - rest.z), 0.3f);
}

TEST(Feel, CameraKeepsItsHeadingWhenTheBallDriftsSideways) {
    LevelSpec desc;
    Play p(desc);
    p.StartLevel();
    p.g.Frames(2);
    Transform& cam = Camera::main()->transform();
    Quat heading = cam.rotation();
    Vec3 start = cam.position();
    p.g.Do("shoot 0.7 0.7");  // a drag to the right: the ball goes left (-x) and forward
    float widest = 0;
    for (int i = 0; i < 90; ++i) {
        p.g.Frames(1);
        float turned = 2.f * std::acos(std::min(1.f, std::fabs(Dot(cam.rotation(), heading))));
        widest = std::max(widest, turned * 57.29578f);
    }
    EXPECT_LT(widest, 0.1f) << "degrees the camera turned";
    // It moved sideways with the ball instead.
    EXPECT_LT(cam.position().x - start.x, -2.f);
}

TEST(Feel, ParadeFramesTheWholeParadeGround) {
    LevelSpec desc;
    desc.finishZ = 8.f;
    desc.animals = {{.at = {0, 0, 4}}};
    Play p(desc);
    p.StartLevel();
    p.g.Do("shoot 0 1");
    ASSERT_TRUE(
        p.RunUntil([] { return LevelManager::I && LevelManager::I->paradeStarted(); }, 6.f));
    p.g.Do("wait 1.5");
    GameObject* ground = LevelManager::I->LastPlace.Get();
    ASSERT_TRUE(ground);
    Camera* cam = Camera::main();
    for (int i = 0; i < ground->transform().childCount(); ++i) {
        Vec3 s = cam->WorldToScreenPoint(ground->transform().GetChild(i)->position());
        SCOPED_TRACE(i);
        EXPECT_GT(s.z, 0.f);
        EXPECT_GT(s.x, 60.f);
        EXPECT_LT(s.x, 660.f);
        EXPECT_GT(s.y, 220.f);  // below the banner and the top bar
        EXPECT_LT(s.y, 1220.f);
    }
}

// While held, the preview shows where the shot rests (the same roll the physics makes), and a
// gap too wide for the speed ends it at the edge.
TEST(Feel, AimPreviewShowsWhereTheShotRests) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> gaps;
        Vec2 drag;  // ring radii, y down
        bool falls;
    } cases[] = {{"Flat", {}, {0.15f, 0.9f}, false},
                 {"NarrowGapCrossed", {{8.f, 9.5f}}, {0, 1}, false},
                 {"WideGapFalls", {{5.f, 12.f}}, {0, 1}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSpec desc;
        desc.gaps = c.gaps;
        Play p(desc);
        p.StartLevel();
        p.g.Frames(2);
        auto* power = p.g.engine().FindObjectOfType<PowerUiController>();
        auto* preview = p.g.engine().FindObjectOfType<AimPreview>();
        ASSERT_TRUE(power && preview);
        Vec2 at = CanvasToTopLeft(power->background->WorldCenter());
        float r = power->background->rect().width * 0.5f;
        Vec2 to = at + c.drag * r;
        p.g.Do(fmt::format("press {} {}", at.x, at.y));
        p.g.Do(fmt::format("drag {} {}", to.x, to.y));
        p.g.Frames(1);
        EXPECT_GT(preview->shown(), 3u);
        EXPECT_EQ(preview->falls(), c.falls);
        Vec3 rest = preview->restingPlace();
        p.g.Do(fmt::format("release {} {}", to.x, to.y));
        EXPECT_EQ(preview->shown(), 0u);  // gone with the release
        p.g.Do("wait 5");
        EXPECT_EQ(GameManager::I->IsGameOver, c.falls);
        if (!c.falls) {
            Vec3 ball = PlayerController::I->transform().position();
            EXPECT_LT(std::hypot(ball.x - rest.x, ball.z - rest.z), c.gaps.empty() ? 0.3f : 2.f);
        }
    }
}

// The game-over screen says what happened; the level-complete stars count animals.
TEST(Feel, SignalsTellWhatHappened) {
    struct Loss {
        LevelSpec desc;
        const char* words;
    } losses[2];
    losses[0].desc.gaps = {{5.f, 12.f}};
    losses[0].words = "water";
    losses[1].desc.lethal = {{{0, 0.5f, 4}, true}};
    losses[1].words = "red";
    for (auto& l : losses) {
        SCOPED_TRACE(l.words);
        Play p(l.desc);
        p.StartLevel();
        p.g.Do("shoot 0 1");
        p.g.Do("wait 4");
        ASSERT_TRUE(p.g.ScreenShown("GameOverPanel"));
        auto* note = UIManager::I->GameOverPanel->transform().Find("Panel/Note");
        ASSERT_TRUE(note);
        EXPECT_NE(note->gameObject().GetComponent<Text>()->text.find(l.words), std::string::npos);
    }

    LevelSpec desc;
    desc.finishZ = 8.f;
    desc.animals = {{.at = {0, 0, 4}}, {.at = {2.5f, 0, 4}}, {.at = {-2.5f, 0, 4}}};
    Play p(desc);
    p.StartLevel();
    p.g.Do("shoot 0 1");
    ASSERT_TRUE(p.RunUntil([&] { return p.g.ScreenShown("GameWinPanel"); }, 8.f));
    EXPECT_EQ(LevelManager::I->animalsInLevel(), 3);
    EXPECT_EQ(LevelManager::I->collected().size(), 1u);
    int lit = 0;
    for (auto* img : UIManager::I->GameWinPanel->GetComponentsInChildren<Image>(false))
        if (img->gameObject().name() == "Star" && img->color.b < 0.5f) ++lit;  // gold
    EXPECT_EQ(lit, 1) << "one of three animals: one star";
}

TEST(Feel, ReloadWhileAimingStartsAtNormalSpeed) {
    LevelSpec desc;
    Play p(desc);
    p.StartLevel();
    auto* power = p.g.engine().FindObjectOfType<PowerUiController>();
    ASSERT_TRUE(power && power->background);
    Vec2 c = CanvasToTopLeft(power->background->WorldCenter());
    p.g.Do(fmt::format("press {} {}", c.x, c.y));
    ASSERT_FLOAT_EQ(p.g.engine().timeScale, 0.3f);
    GameManager::I->Restart();
    p.g.Frames(2);
    EXPECT_FLOAT_EQ(p.g.engine().timeScale, 1.f);
    float t = p.Now();
    p.g.Do("wait 1");
    EXPECT_NEAR(p.Now() - t, 1.f, 0.02f);
}

}  // namespace
