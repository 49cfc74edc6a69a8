// The interface on every portrait phone, headless through the real game: a canvas from 720 x
// 1280 up to 720 x 1680, with and without safe-area insets. The HUD and the banner keep to the
// top, the ring and the corner buttons to the bottom, dialogs to the middle; nothing leaves the
// screen or overlaps; the camera keeps the way ahead below the HUD; a shot does the same on
// every shape. Also the HUD's signals: the coin label only in play, the animal count that pops,
// and the aim rims that read on every track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/CanvasSize.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/Ui.h"
#include "game/core/Tags.h"
#include "game/core/UIManager.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/models/LevelSettings.h"
#include "game/ui/Theme.h"
#include "tests/support/Harness.h"

namespace wm {
namespace {

using test::Game;
using test::TempDir;

// A rectangle in top-left canvas units (y down).
struct Box {
    float x0, y0, x1, y1;
    float cx() const { return (x0 + x1) * 0.5f; }
    float cy() const { return (y0 + y1) * 0.5f; }
};

std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "(" << b.x0 << ", " << b.y0 << ")..(" << b.x1 << ", " << b.y1 << ")";
}

Box BoxOf(GameObject& go) {
    Vec2 c[4];
    AsRect(go)->GetWorldCorners(c);
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 p : c) {
        Vec2 t = CanvasToTopLeft(p);
        b = {std::min(b.x0, t.x), std::min(b.y0, t.y), std::max(b.x1, t.x), std::max(b.y1, t.y)};
    }
    return b;
}

// The first object of that name under `root` (inactive ones too).
GameObject& Named(GameObject& root, const std::string& name) {
    for (auto* rt : root.GetComponentsInChildren<RectTransform>(true))
        if (rt->gameObject().name() == name) return rt->gameObject();
    ADD_FAILURE() << "no object named " << name << " under " << root.name();
    return root;
}

GameObject& ScreenOf(Ref<GameObject> UIManager::*field) { return *((*UIManager::I).*field); }

struct PhoneShape {
    const char* name;
    float height, safeTop, safeBottom;
};
// A case by its name in listings and failures (its bytes hold addresses).
void PrintTo(const PhoneShape& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> SettingsFor(const PhoneShape& s) {
    return {"ui.height=" + std::to_string(s.height), "ui.safe_top=" + std::to_string(s.safeTop),
            "ui.safe_bottom=" + std::to_string(s.safeBottom)};
}

class PhoneShapes : public ::testing::TestWithParam<PhoneShape> {
  protected:
    void Boot() { game = std::make_unique<Game>(dir.path(), 1, nullptr, SettingsFor(GetParam())); }
    float H() const { return GetParam().height; }
    float Top() const { return GetParam().safeTop; }
    float Bottom() const { return H() - GetParam().safeBottom; }
    // Inside the canvas less its insets.
    void ExpectOnScreen(const Box& b, const std::string& what) const {
        EXPECT_GE(b.x0, -0.5f) << what << " " << b;
        EXPECT_LE(b.x1, kCanvasWidth + 0.5f) << what << " " << b;
        EXPECT_GE(b.y0, Top() - 0.5f) << what << " " << b;
        EXPECT_LE(b.y1, Bottom() + 0.5f) << what << " " << b;
    }
    // Where a world point is drawn, top-left canvas units.
    static Vec2 OnScreen(Vec3 world) {
        Vec3 s = Camera::main()->WorldToScreenPoint(world);
        EXPECT_GT(s.z, 0.f);
        return {s.x, s.y};
    }

    TempDir dir;
    std::unique_ptr<Game> game;
};

TEST_P(PhoneShapes, EachPartKeepsToItsEdgeAndNothingOverlaps) {
    Boot();
    nlohmann::json canvas = game->State()["canvas"];
    EXPECT_EQ(canvas["width"], 720.f);
    EXPECT_EQ(canvas["height"], H());
    EXPECT_EQ(canvas["safeTop"], Top());
    game->Wait(1.f);

    // Home: START between the title and the ring; the corner buttons on the bottom margin.
    GameObject& home = ScreenOf(&UIManager::HomePanel);
    Box ring = BoxOf(Named(ScreenOf(&UIManager::PlayerControllerPanel), "RingMarker"));
    EXPECT_NEAR(ring.cy(), Bottom() - 300.f, 6.f) << "the ball rests on the ring, above the bottom";
    EXPECT_NEAR(ring.cx(), 360.f, 6.f);
    Box start = BoxOf(Named(home, "StartButton"));
    Box title = BoxOf(Named(home, "Title"));
    ExpectOnScreen(start, "START");
    EXPECT_LT(title.y1, start.y0);
    EXPECT_LT(start.y1, ring.y0) << "START never lies over the ring";
    EXPECT_GT(title.y0, Top() + theme::kBannerH) << "the title stays clear of the banner";
    for (const char* name : {"ShopButton", "SettingButton"}) {
        Box b = BoxOf(Named(home, name));
        ExpectOnScreen(b, name);
        EXPECT_NEAR(b.y1, Bottom() - theme::kMargin, 0.5f) << name;
        EXPECT_TRUE(b.x1 < ring.x0 || b.x0 > ring.x1) << name << " beside the ring";
    }

    // The camera: the far track and the finish lie below the HUD band.
    float hudBottom = Top() + theme::kHudBottom;
    Vec3 ball = PlayerController::I->transform().position();
    EXPECT_GT(OnScreen(ball + Vec3{0, -0.5f, 2000.f}).y, hudBottom) << "the horizon";
    GameObject* level = GameManager::I->placedLevel.Get();
    ASSERT_TRUE(level);
    int finishes = 0;
    for (auto* c : level->GetComponentsInChildren<Collider>(true))
        if (c->CompareTag(tags::Finish)) {
            ++finishes;
            Vec3 f = c->transform().position();
            EXPECT_GT(OnScreen(f + Vec3{0, 4.f, 0}).y, hudBottom) << "the top of the finish arch";
        }
    EXPECT_GT(finishes, 0);

    // In play: the HUD row under the banner, its parts side by side.
    game->Do("tap StartButton");
    game->Wait(0.5f);
    Box banner = BoxOf(Named(ScreenOf(&UIManager::BanerAdsPanel), "Strip"));
    EXPECT_NEAR(banner.y0, Top(), 0.5f);
    EXPECT_NEAR(banner.y1, Top() + theme::kBannerH, 0.5f);
    std::vector<std::pair<std::string, Box>> hud;
    GameObject& play = ScreenOf(&UIManager::GamePlayPanel);
    for (const char* name : {"LevelPill", "Progress", "AnimalCount"})
        hud.emplace_back(name, BoxOf(Named(play, name)));
    hud.emplace_back("CoinText", BoxOf(Named(ScreenOf(&UIManager::CoinPanel), "CoinText")));
    std::sort(hud.begin(), hud.end(),
              [](const auto& a, const auto& b) { return a.second.x0 < b.second.x0; });
    for (size_t i = 0; i < hud.size(); ++i) {
        const auto& [name, b] = hud[i];
        ExpectOnScreen(b, name);
        EXPECT_GE(b.y0, banner.y1) << name << " under the banner";
        EXPECT_LE(b.y1, hudBottom + 0.5f) << name << " inside the HUD band";
        if (i > 0) {
            // The ball's dot sits on the bar's ends: the bar's neighbours keep clear of it.
            float dot = theme::kProgressDot * 0.5f;
            float gap = b.x0 - hud[i - 1].second.x1;
            bool bar = name == "Progress" || hud[i - 1].first == "Progress";
            EXPECT_GE(gap, bar ? dot : 0.f) << hud[i - 1].first << " | " << name;
        }
    }

    // A dialog in the middle of the screen.
    GameManager::I->GameOver();
    game->Wait(3.f);
    ASSERT_TRUE(game->ScreenShown("GameOverPanel"));
    GameObject& over = ScreenOf(&UIManager::GameOverPanel);
    Box panel = BoxOf(Named(over, "Panel"));
    ExpectOnScreen(panel, "game-over panel");
    float middle = (Top() + Bottom()) * 0.5f;
    EXPECT_NEAR(panel.cy(), middle + theme::kDialogCentreY - 640.f, 0.5f);
    Box dim = BoxOf(Named(over, "Dim"));
    EXPECT_NEAR(dim.y0, 0.f, 0.5f) << "the dim layer covers the insets too";
    EXPECT_NEAR(dim.y1, H(), 0.5f);
    Box restart = BoxOf(Named(over, "RestartButton"));
    EXPECT_TRUE(restart.y0 > panel.y0 && restart.y1 < panel.y1) << restart;
}

// The power control reads the pull, not where the ring sits: the same shots roll the ball
// along the same way on every shape of screen.
TEST_P(PhoneShapes, ShotsRollTheSameWayOnEveryShape) {
    auto play = [](const std::vector<std::string>& settings) {
        TempDir d;
        Game g(d.path(), 1, nullptr, settings);
        std::vector<Vec3> at;
        for (const char* line :
             {"wait 1", "tap StartButton", "wait 0.5", "shoot 0.1 0.95", "wait 3", "shoot -0.2 0.9",
              "wait 3", "shoot 0.05 0.6", "wait 3"}) {
            g.Do(line);
            if (std::string(line).rfind("wait 3", 0) == 0)
                at.push_back(PlayerController::I->transform().position());
        }
        return at;
    };
    std::vector<Vec3> here = play(SettingsFor(GetParam()));
    std::vector<Vec3> reference = play({});
    ASSERT_EQ(here.size(), reference.size());
    for (size_t i = 0; i < here.size(); ++i)
        EXPECT_LT((here[i] - reference[i]).magnitude(), 1e-4f) << "after shot " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Portrait, PhoneShapes,
                         ::testing::Values(PhoneShape{"NineBySixteen", 1280, 0, 0},
                                           PhoneShape{"NineByNineteenAndAHalf", 1560, 0, 0},
                                           PhoneShape{"NineByTwentyOne", 1680, 0, 0},
                                           PhoneShape{"NotchAndHomeBar", 1560, 96, 68}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhoneShapeSettings, OutOfRangeValuesAreRefusedAndLogged) {
    TempDir d;
    Game g(d.path(), 1, nullptr, {"ui.height=9000", "ui.safe_top=-3", "ui.wide=1"});
    EXPECT_TRUE(Debug::Contains("ui.height=9000"));
    EXPECT_TRUE(Debug::Contains("ui.safe_top=-3"));
    EXPECT_TRUE(Debug::Contains("ui.wide=1"));
    nlohmann::json canvas = g.State()["canvas"];
    EXPECT_EQ(canvas["height"], 1280.f);
    EXPECT_EQ(canvas["safeTop"], 0.f);
    g.Do("wait 1");
    g.Do("tap StartButton");  // and the game plays on
}

// ---- the HUD's signals ----

class Hud : public ::testing::Test {
  protected:
    void Boot() { game = std::make_unique<Game>(dir.path()); }
    bool CoinLabelShown() { return game->ScreenShown("CoinPanel"); }
    TempDir dir;
    std::unique_ptr<Game> game;
};

TEST_F(Hud, CoinLabelIsACaptionOfPlayOnly) {
    Boot();
    game->Wait(1.f);
    EXPECT_FALSE(CoinLabelShown()) << "not on the home screen";
    game->Do("tap StartButton");
    game->Frames(2);
    ASSERT_TRUE(CoinLabelShown());
    GameObject& coins = ScreenOf(&UIManager::CoinPanel);
    auto* text = Named(coins, "CoinText").GetComponent<Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "GO!");
    // Nothing about it takes a press: no button, no picture that catches the finger.
    EXPECT_TRUE(coins.GetComponentsInChildren<Button>(true).empty());
    for (Graphic* g : coins.GetComponentsInChildren<Graphic>(true))
        EXPECT_FALSE(g->raycastTarget) << g->name();

    GameManager::I->GameOver();
    game->Wait(3.f);
    ASSERT_TRUE(game->ScreenShown("GameOverPanel"));
    EXPECT_FALSE(CoinLabelShown()) << "gone with the in-play screen";

    game->Try("ad close");  // the loss's interstitial, if it came
    game->Do("tap RestartButton");
    game->Wait(1.f);
    game->Do("tap StartButton");
    game->Frames(2);
    EXPECT_TRUE(CoinLabelShown());
    GameManager::I->GameWin();
    game->Frames(2);
    EXPECT_FALSE(CoinLabelShown()) << "not on the level-complete screen";
}

TEST_F(Hud, AnimalCountPopsAtEachAnimalCollected) {
    Boot();
    game->Wait(1.f);
    game->Do("tap StartButton");
    game->Wait(0.5f);
    GameObject& count = Named(ScreenOf(&UIManager::GamePlayPanel), "AnimalCount");
    auto* label = Named(count, "AnimalCountText").GetComponent<Text>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "0");
    EXPECT_EQ(count.transform().localScale().x, 1.f);

    // A full pull at the nearest animal, as a player aims at one.
    Vec3 ball = PlayerController::I->transform().position();
    Vec3 best{};
    float bestD = 1e9f;
    for (auto* a : game->engine().FindObjectsOfType<AnimalsController>()) {
        Vec3 p = a->transform().position();
        float d = (p - ball).magnitude();
        if (p.z > ball.z + 1.f && d < bestD) bestD = d, best = p;
    }
    ASSERT_LT(bestD, 1e8f) << "an animal ahead";
    Vec2 way{best.x - ball.x, best.z - ball.z};
    way = way.normalized();
    // The drag runs against the shot (a slingshot): a pull to the right sends the ball left.
    game->Do("shoot " + std::to_string(-way.x) + " " + std::to_string(way.y));
    for (int f = 0; f < 240 && LevelManager::I->collected().empty(); ++f) game->Frames(1);
    ASSERT_EQ(LevelManager::I->collected().size(), 1u) << "the animal was hit";
    EXPECT_EQ(label->text, "1") << "counted in the frame of the hit";
    EXPECT_GT(count.transform().localScale().x, 1.15f) << "it pops";
    game->Wait(0.5f);
    EXPECT_NEAR(count.transform().localScale().x, 1.f, 1e-3f) << "and settles";
}

// WCAG contrast of two opaque colours.
float Contrast(Color a, Color b) {
    auto lin = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    auto lum = [&](Color c) {
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    float la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color Over(Color top, Color under) {
    float a = top.a;
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a),
            top.b * a + under.b * (1 - a), 1};
}

TEST(AimRims, ReadAgainstTheTrackOfEverySetting) {
    for (const LevelSetting& s : LevelSettings()) {
        Color track = s.track.withAlpha(1.f);
        // The ring, knob, pulse and aim circle: their dark rim over the track.
        EXPECT_GE(Contrast(Over(theme::kAimOutline, track), track), 3.f) << s.name;
        // The hint finger: drawn with the same colour, opaque.
        EXPECT_GE(Contrast(theme::kAimOutline.withAlpha(1.f), track), 3.f) << s.name;
    }
}

}  // namespace
}  // namespace wm
