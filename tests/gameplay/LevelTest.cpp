// The parade at the finish, walking animals and the level's moving parts.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/SceneComponents.h"
#include "game/core/GameManager.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/Animator.h"
#include "game/gameplay/Diamond.h"
#include "game/gameplay/Jumper.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/ObstacleMove.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/Rotation.h"
#include "game/gameplay/Skins.h"
#include "tests/gameplay/PlayFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

// Each case boots a fresh game, so no list or slot state carries over. The animals are put into
// the LevelManager's list directly rather than hit, while the finish is reached by a real full
// shot; the test then checks the slots just before the win panel is due and the panel just after.
TEST(Parade, ShowsUpToFiveAnimalsInHitOrderThenWins) {
    struct Case {
        // The cases cover an empty list, fewer animals than slots, more animals than slots, and a
        // level with a single slot.
        int collected, slots;
    } cases[] = {{0, 5}, {3, 5}, {7, 5}, {2, 1}};
    // The largest case reads kinds[6], so this table needs at least seven entries. Kinds repeat
    // within the first three, so a parade that merged duplicates would fail the order check.
    const AnimalEnum kinds[] = {AnimalEnum::Parrot, AnimalEnum::Cat, AnimalEnum::Parrot,
                                AnimalEnum::Dog,    AnimalEnum::Cat, AnimalEnum::Dog,
                                AnimalEnum::Cat};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.collected << " collected, " << c.slots << " slots");
        LevelSpec desc;
        desc.finishZ = 8.f;
        desc.slots = c.slots;
        Play p(desc);
        p.StartLevel();
        // The level itself has no animals, so the shot cannot add to this list and its order is
        // exactly that of kinds.
        for (int i = 0; i < c.collected; ++i) LevelManager::I->AddAnimalToList(kinds[i]);
        p.g.Do("shoot 0 1");
        ASSERT_TRUE(p.RunUntil([] { return GameManager::I->IsGameWin; }, 5.f));
        float start = p.Now() + 1.f;  // the parade begins when the finish jump lands
        int shown = std::min(c.collected, c.slots);
        // Half a second per shown animal, then two seconds until the panel. With 3 collected that
        // is start + 3.5; with 7 collected and 5 slots only 5 count, giving start + 4.5; with none
        // it is start + 2.
        float end = start + 0.5f * static_cast<float>(shown) + 2.f;

        // Looking 0.1 s before and 0.1 s after the expected end pins the win panel to a window of
        // 0.2 s.
        p.WaitUntilTime(end - 0.1f);
        EXPECT_FALSE(p.g.ScreenShown("GameWinPanel"));
        Transform& ground = p.Find("ParadeGround")->transform();
        for (int i = 0; i < c.slots; ++i) {
            Transform* slot = ground.GetChild(i);
            // Slots past the last shown animal must stay empty, which for 3 animals means slots 3
            // and 4.
            if (i >= shown) {
                EXPECT_EQ(slot->childCount(), 0) << "slot " << i;
                continue;
            }
            // This has to stop the test on failure, because the lines below take child 0 of the
            // slot.
            ASSERT_EQ(slot->childCount(), 1) << "slot " << i;
            auto* a = slot->GetChild(0)->gameObject().GetComponent<Animal>();
            ASSERT_TRUE(a);
            EXPECT_EQ(a->AnimalEnum, kinds[i]);
            EXPECT_TRUE(a->Partical->activeSelf());
            EXPECT_EQ(slot->GetChild(0)->localPosition(), Vec3{});
        }
        // The ball ends level with the last filled slot. With nothing shown there is no such slot,
        // and shown - 1 would index -1.
        if (shown > 0) {
            EXPECT_NEAR(PlayerController::I->transform().position().z,
                        ground.GetChild(shown - 1)->position().z, 1e-3f);
        }
        EXPECT_EQ(LevelManager::I->paradeIndex(), shown);
        p.WaitUntilTime(end + 0.1f);
        EXPECT_TRUE(p.g.ScreenShown("GameWinPanel"));
    }
}

// Two animals are queued so that the moment between the first and the second glide can be
// observed: slot 0 filled, slot 1 still empty.
TEST(Parade, BallGlidesHalfASecondPerSlotAlongZOnly) {
    LevelSpec desc;
    desc.finishZ = 8.f;
    Play p(desc);
    p.StartLevel();
    LevelManager::I->AddAnimalToList(AnimalEnum::Dog);
    LevelManager::I->AddAnimalToList(AnimalEnum::Cat);
    p.g.Do("shoot 0 1");
    ASSERT_TRUE(p.RunUntil([] { return GameManager::I->IsGameWin; }, 5.f));
    float start = p.Now() + 1.f;
    // The start position is sampled just inside the glide, about 4% of the way along. From there
    // to 0.25 s a linear glide covers 0.23 of the remaining 0.48 s, a share of about 0.48, which
    // the 0.1 tolerance below absorbs.
    p.WaitUntilTime(start + 0.02f);
    Vec3 from = PlayerController::I->transform().position();
    Transform& ground = p.Find("ParadeGround")->transform();
    float z0 = ground.GetChild(0)->position().z;
    p.WaitUntilTime(start + 0.25f);
    Vec3 half = PlayerController::I->transform().position();
    EXPECT_NEAR(half.x, from.x, 1e-4f);
    EXPECT_NEAR(half.y, from.y, 1e-4f);
    // Linear: about half way after half the time.
    EXPECT_NEAR((half.z - from.z) / (z0 - from.z), 0.5f, 0.1f);
    // The first glide ends at 0.5 s, so its animal has been placed, while the second glide has
    // barely begun.
    p.WaitUntilTime(start + 0.52f);
    EXPECT_EQ(ground.GetChild(0)->childCount(), 1);
    EXPECT_EQ(ground.GetChild(1)->childCount(), 0);
}

// The first animal starts on its second point, so heading for point one at once means a full
// crossing from x = 2 to x = -2. The second has both points in one place and covers a walk of zero
// length.
TEST(Animals, WalkerGoesToPointOneFirstThenShuttles) {
    LevelSpec desc;
    desc.animals = {
        {.at = {2, 0, 20}, .walk = true, .point1 = {-2, 0, 20}, .point2 = {2, 0, 20}, .speed = 1.f},
        {.at = {1, 0, 30},
         .walk = true,
         .point1 = {1, 0, 30},
         .point2 = {1, 0, 30},
         .speed = 0.5f}};
    Play p(desc);
    float t0 = p.loaded;  // the walks start in the level's first frame
    // The indices below rely on the components coming back in the order in which the level builder
    // created the spots.
    auto spots = GameManager::I->placedLevel->GetComponentsInChildren<AnimalsController>();
    ASSERT_EQ(spots.size(), 2u);
    AnimalsController& walker = *spots[0];
    AnimalsController& still = *spots[1];
    EXPECT_TRUE(walker._Animator->Animator->walking());
    // Each walk takes _Speed seconds; the next one starts within a few frames of the last.
    auto arrive = [&](float x) {
        // A 4 m walk in one second averages about 0.07 m per frame, so a tolerance of 1e-3 matches
        // the end of a walk and not a frame that merely passes near it. The 1.5 s limit leaves
        // half a second to spare.
        EXPECT_TRUE(p.RunUntil(
            [&] { return std::fabs(walker.transform().position().x - x) < 1e-3f; }, 1.5f));
        return p.Now();
    };
    p.WaitUntilTime(t0 + 0.5f);
    EXPECT_NEAR(walker.transform().position().x, 0.f, 0.05f);
    // Facing its target (the model turns, free on all axes, in 0.2 s).
    EXPECT_LT(walker._Animator->transform().forward().x, -0.95f);
    // Each arrival is timed from the previous one, so small delays between walks do not add up
    // over the test.
    float t1 = arrive(-2.f);
    EXPECT_NEAR(t1 - t0, 1.f, 0.04f);
    p.WaitUntilTime(t1 + 0.5f);
    EXPECT_GT(walker._Animator->transform().forward().x, 0.95f);
    float t2 = arrive(2.f);
    EXPECT_NEAR(t2 - t1, 1.f, 0.06f);
    float t3 = arrive(-2.f);
    EXPECT_NEAR(t3 - t2, 1.f, 0.06f);
    // Coinciding points: it turns around at every walk and never moves.
    EXPECT_TRUE(still._MoveTween.IsValid());
    EXPECT_NEAR((still.transform().position() - Vec3{1, 0, 30}).magnitude(), 0.f, 1e-4f);
}

// All the moving parts share one level and are spaced along z. They are checked in sequence on one
// running clock, so each expectation is worked out from the time at which it is read.
TEST(Obstacles, MoversSpinnersBobbersAndScrollers) {
    LevelSpec desc;
    desc.extra = [](Scene& s, Transform& root) {
        auto node = [&](const char* name, Vec3 at) -> GameObject& {
            GameObject& go = s.CreateGameObject(name, &root);
            go.transform().SetLocalPosition(at);
            return go;
        };
        GameObject& p1 = node("P1", {-3, 1, 30});
        GameObject& p2 = node("P2", {3, 1, 30});
        // Two movers share the same place, speed and points and differ only in _Move, so the
        // parked one proves that the flag alone holds it still.
        for (bool move : {true, false}) {
            auto& m = node(move ? "Mover" : "Parked", {0, 1, 30}).AddComponent<ObstacleMove>();
            m._Move = move;
            m._Speed = 1.f;
            m._Point1 = &p1.transform();
            m._Point2 = &p2.transform();
        }
        auto& xz = node("SpinXZ", {0, 1, 35}).AddComponent<Rotation>();
        xz._X = xz._Z = true;
        xz._Speed = 90.f;
        // No axis flag is set here, and the node must keep its identity rotation.
        node("Still", {0, 1, 36}).AddComponent<Rotation>();
        node("Gem", {0, 2, 40}).AddComponent<Diamond>();
        GameObject& belt = node("Belt", {0, 0, 45});
        belt.AddComponent<MeshRenderer>();
        belt.AddComponent<Jumper>()._ScrollSpeed = 0.5f;
    };
    Play p(desc);
    float t0 = p.loaded;
    // One second is one full walk at this _Speed, so the mover should have just reached x = -3.
    // The crossing to x = 3 takes another second and ends about 2 s after loading.
    p.WaitUntilTime(t0 + 1.0f);
    Transform& mover = p.Find("Mover")->transform();
    EXPECT_NEAR(mover.position().x, -3.f, 0.05f);  // point 1 first
    EXPECT_TRUE(p.RunUntil([&] { return std::fabs(mover.position().x - 3.f) < 1e-3f; }, 1.2f));
    EXPECT_NEAR(p.Now() - t0, 2.f, 0.06f);
    EXPECT_EQ(p.Find("Parked")->transform().position(), (Vec3{0, 1, 30}));

    // x and z both set: only x turns, by -(frame time x speed) each frame.
    Transform& spin = p.Find("SpinXZ")->transform();
    // The turn is measured from a sampled rotation, so the angle already built up does not matter.
    // Twelve frames are about 0.2 s, which at 90 degrees per second gives about -18 degrees around
    // x.
    Quat q0 = spin.localRotation();
    float ta = p.Now();
    p.g.Frames(12);
    Quat expect = q0 * Quat::AngleAxis(-(p.Now() - ta) * 90.f, Vec3::right());
    // A quaternion and its negative describe the same rotation, so the dot product is compared by
    // absolute value.
    EXPECT_NEAR(std::fabs(Dot(spin.localRotation(), expect)), 1.f, 1e-4f);
    EXPECT_NEAR(spin.right().x, 1.f, 1e-4f);  // the x axis itself stays put
    EXPECT_EQ(p.Find("Still")->transform().localRotation(), Quat::identity());

    auto* gem = p.Find("Gem")->GetComponent<Diamond>();
    // The speed is only known to lie in a range, so the gem's height at this moment cannot be
    // predicted. The test checks the two end heights, the start height 2 and 0.5 above it, and
    // that the gem stays between them.
    EXPECT_GE(gem->_Speed, 0.5f);
    EXPECT_LE(gem->_Speed, 1.f);
    EXPECT_FLOAT_EQ(gem->_Point1, 2.f);
    EXPECT_FLOAT_EQ(gem->_Point2, 2.5f);
    float y = p.Find("Gem")->transform().position().y;
    EXPECT_GE(y, 2.f - 1e-4f);
    EXPECT_LE(y, 2.5f + 1e-4f);

    auto* belt = p.Find("Belt")->GetComponent<MeshRenderer>();
    // The offset follows total game time rather than the time since t0. The tolerance of 0.02
    // equals 0.04 s of scrolling, a little over two frames.
    EXPECT_NEAR(belt->material.uvOffset.y, p.Now() * 0.5f, 0.02f);
    EXPECT_EQ(belt->material.uvOffset.x, 0.f);
}

}  // namespace
