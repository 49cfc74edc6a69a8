// What the ball's contacts do: the finish, water, lethal and breakable obstacles, animals and
// blocks, with and without vibration and sound.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/platform/Haptics.h"
#include "game/core/Progress.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/Animator.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/Skins.h"
#include "tests/gameplay/PlayFixture.h"

using namespace wm;
using namespace wm::test;

namespace {

// The count runs from the start of this Play's engine and is not reset, so tests compare totals: a
// later check of 1 also proves that no second pulse came.
int Pulses(Play& p) { return p.g.engine().services().haptics->count(); }

bool Shown(Play& p, const char* screen) { return p.g.ScreenShown(screen); }

// Follows the live player without a null check, so call it only while a Play has its level loaded.
Ball& SkinOfBall() { return *PlayerController::I->_Ball; }

TEST(Contacts, FinishJumpsOnceOntoThePadBurstsAndWinsTwoSecondsLater) {
    LevelSpec desc;
    desc.finishZ = 8.f;
    Play p(desc);
    p.StartLevel();
    p.g.Do("shoot 0 1");
    float shot = p.Now();
    // The win is flagged at the contact itself, before the jump. Times below count from here:
    // about 1 s of jump, then 2 s until the screen, so it is due near 3 s.
    ASSERT_TRUE(p.RunUntil([] { return GameManager::I->IsGameWin; }, 5.f));
    float won = p.Now();
    EXPECT_EQ(Pulses(p), 1);
    GameObject* line = p.Find("FinishPad/FinishLine");
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->GetComponent<Collider>()->enabled());  // fires once
    // The ball stays visible through the jump; the burst on the pad is what hides it.
    EXPECT_TRUE(SkinOfBall().Renderer->enabled());

    p.WaitUntilTime(won + 1.05f);
    Vec3 pad = p.Find("FinishPad")->transform().position();
    Vec3 ball = PlayerController::I->transform().position();
    EXPECT_NEAR(ball.x, pad.x, 1e-3f);
    EXPECT_NEAR(ball.y, 0.5f, 1e-3f);
    EXPECT_NEAR(ball.z, pad.z, 1e-3f);
    EXPECT_TRUE(SkinOfBall().Partical->activeSelf());
    EXPECT_FALSE(SkinOfBall().Renderer->enabled());
    EXPECT_FALSE(SkinOfBall().Collider->enabled());
    // A kinematic body is no longer moved by gravity or contacts, which keeps the ball on the pad
    // for the position check after the screen opens.
    EXPECT_TRUE(p.BallBody().isKinematic());
    EXPECT_TRUE(LevelManager::I->paradeStarted());

    // Nothing collected: the ball stays and the level-complete screen follows after 2 s.
    p.WaitUntilTime(won + 2.9f);
    EXPECT_FALSE(Shown(p, "GameWinPanel"));
    p.WaitUntilTime(won + 3.1f);
    EXPECT_TRUE(Shown(p, "GameWinPanel"));
    EXPECT_FALSE(Shown(p, "GamePlayPanel"));
    EXPECT_NEAR(PlayerController::I->transform().position().z, pad.z, 1e-3f);
    EXPECT_EQ(Pulses(p), 1);
    EXPECT_FALSE(GameManager::I->IsGameOver);
    // The level is over before the shot's hint timer fires: no hint.
    p.WaitUntilTime(shot + 8.5f);
    EXPECT_FALSE(p.HintShown());
}

TEST(Contacts, WaterLosesOnceWithBlinksBurstAndLateGameOverScreen) {
    LevelSpec desc;
    // The gap runs from z = 5 to z = 12, too wide for this shot to carry across.
    desc.gaps = {{5.f, 12.f}};
    Play p(desc);
    p.StartLevel();
    auto* audio = dynamic_cast<NullAudioDevice*>(p.g.engine().services().audio.get());
    ASSERT_TRUE(audio);
    // Drops the sounds made while starting the level, so the count below holds just what came
    // after.
    audio->ClearEvents();
    p.g.Do("shoot 0 0.8");
    ASSERT_TRUE(p.RunUntil([] { return GameManager::I->IsGameOver; }, 5.f));
    float lost = p.Now();
    EXPECT_FALSE(Shown(p, "GamePlayPanel"));
    EXPECT_FALSE(GameManager::I->IsGameWin);
    // Taken right after the loss, with no frame run before the second call, so a higher count
    // could only mean that call started another routine.
    size_t routines = p.g.engine().routines().Count();
    // Both kinds are summed, so the check holds whether the loss sound is a one-shot or comes from
    // a source.
    int loss = audio->CountEvents(AudioEventKind::OneShot) +
               audio->CountEvents(AudioEventKind::SourcePlay);
    EXPECT_GE(loss, 1);

    // A second losing contact changes nothing.
    PlayerController::I->GameOverFalling();
    EXPECT_EQ(p.g.engine().routines().Count(), routines);
    EXPECT_EQ(audio->CountEvents(AudioEventKind::OneShot) +
                  audio->CountEvents(AudioEventKind::SourcePlay),
              loss);

    // Ten blinks over 1.1 s: count the frames the ball is hidden in, then the burst.
    int hiddenRuns = 0;
    // Counts changes from visible to hidden, so a blink that lasts several frames is counted once.
    bool wasHidden = false;
    // Stops short of the burst at 1.1 s, which hides the ball for good and could be taken for an
    // eleventh blink.
    while (p.Now() < lost + 1.05f) {
        p.g.Frames(1);
        bool hidden = !SkinOfBall().Renderer->enabled();
        if (hidden && !wasHidden) ++hiddenRuns;
        wasHidden = hidden;
    }
    EXPECT_EQ(hiddenRuns, 10);
    EXPECT_FALSE(SkinOfBall().Partical->activeSelf());
    p.WaitUntilTime(lost + 1.15f);
    EXPECT_TRUE(SkinOfBall().Partical->activeSelf());
    EXPECT_FALSE(SkinOfBall().Renderer->enabled());
    EXPECT_TRUE(p.BallBody().isKinematic());

    // The screen is due 2.5 s after the loss itself, not after the burst, so 2.4 and 2.6 bracket
    // it.
    p.WaitUntilTime(lost + 2.4f);
    EXPECT_FALSE(Shown(p, "GameOverPanel"));
    p.WaitUntilTime(lost + 2.6f);
    EXPECT_TRUE(Shown(p, "GameOverPanel"));
    EXPECT_EQ(Pulses(p), 0);  // water gives no pulse
}

TEST(Contacts, ALevelEndsOnceWonOrLost) {
    {
        // Won: a hazard met during the finish jump loses nothing.
        LevelSpec desc;
        desc.finishZ = 8.f;
        Play p(desc);
        p.StartLevel();
        p.g.Do("shoot 0 1");
        ASSERT_TRUE(p.RunUntil([] { return GameManager::I->IsGameWin; }, 5.f));
        // Called directly in place of a hazard contact, while the jump is still under way.
        PlayerController::I->GameOverFalling();
        // Long enough for either end screen, about 3 s after a win or 2.5 s after a loss, so a
        // missing one was really never scheduled.
        p.g.Do("wait 4");
        EXPECT_FALSE(GameManager::I->IsGameOver);
        EXPECT_TRUE(Shown(p, "GameWinPanel"));
        EXPECT_FALSE(Shown(p, "GameOverPanel"));
    }
    {
        // Lost: a ball still blinking on its way into the finish does not win.
        LevelSpec desc;
        desc.finishZ = 8.f;
        Play p(desc);
        p.StartLevel();
        p.g.Do("shoot 0 1");
        // Gets the ball rolling but leaves it well short of the finish, so the loss comes first.
        p.g.Frames(2);
        PlayerController::I->GameOverFalling();
        p.g.Do("wait 4");
        EXPECT_FALSE(GameManager::I->IsGameWin);
        EXPECT_TRUE(Shown(p, "GameOverPanel"));
        EXPECT_FALSE(Shown(p, "GameWinPanel"));
    }
}

TEST(Contacts, LethalObstaclePulsesOnlyAsATrigger) {
    for (bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger" : "solid");
        LevelSpec desc;
        desc.lethal = {{{0, 0.5f, 4}, trigger}};
        Play p(desc);
        p.StartLevel();
        p.g.Do("shoot 0 0.8");
        ASSERT_TRUE(p.RunUntil([] { return GameManager::I->IsGameOver; }, 4.f));
        // Both forms lose the level; the trigger flag changes only the pulse.
        EXPECT_EQ(Pulses(p), trigger ? 1 : 0);
        p.g.Do("wait 3");
        EXPECT_TRUE(Shown(p, "GameOverPanel"));
    }
}

TEST(Contacts, AnimalIsCollectedOnceWithBurstShrinkAndOwnSound) {
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        LevelSpec desc;
        desc.animals = {{.at = {0, 0, 4}}};
        Play p(desc, [sound] { progress::SetSound(sound); });
        p.StartLevel();
        GameObject* spot = p.Find("AnimalSpot");
        ASSERT_TRUE(spot);
        auto* ac = spot->GetComponent<AnimalsController>();
        ASSERT_TRUE(ac->_Animator);
        EXPECT_EQ(p.Find("AnimalSpot/Placeholder"), nullptr);  // replaced by the skin
        // This reference, like `spot` and `ac`, points into an object destroyed about 2 s after
        // the hit. It is read before then; later checks look the spot up by name.
        Animal& animal = *ac->_Animator;
        EXPECT_FALSE(animal.Animator->walking());  // a standing animal never walks

        p.g.Do("shoot 0 0.8");
        ASSERT_TRUE(p.RunUntil([] { return !LevelManager::I->collected().empty(); }, 3.f));
        float hit = p.Now();
        EXPECT_EQ(LevelManager::I->collected().front(), animal.AnimalEnum);
        EXPECT_FALSE(animal.Collider->enabled());
        EXPECT_TRUE(animal.Partical->activeSelf());
        EXPECT_EQ(animal.AudioSource->isPlaying(), sound);
        EXPECT_EQ(Pulses(p), 1);  // vibration is on, whatever the sound
        EXPECT_FALSE(GameManager::I->IsGameOver);

        // Through it again while it shrinks: nothing more is collected.
        p.g.Frames(20);
        // Twenty frames are about a third of a second, so this shot falls within the half-second
        // shrink. The collider is already off, which is why the count stays at one.
        p.g.Do("shoot 0 1");
        p.WaitUntilTime(hit + 0.55f);
        EXPECT_NEAR(spot->transform().localScale().x, 0.f, 1e-4f);
        // Removal is due 2 s after the hit, long after the scale has reached zero; 1.9 and 2.1
        // bracket it.
        p.WaitUntilTime(hit + 1.9f);
        EXPECT_TRUE(p.Find("AnimalSpot"));
        p.WaitUntilTime(hit + 2.1f);
        EXPECT_FALSE(p.Find("AnimalSpot"));
        EXPECT_EQ(LevelManager::I->collected().size(), 1u);
        EXPECT_EQ(Pulses(p), 1);
    }
}

TEST(Contacts, VibrationOffRequestsNoPulseAnywhere) {
    struct Case {
        bool vibration;
        int pulses;  // the animal and the finish
    } cases[] = {{true, 2}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vibration ? "vibration on" : "vibration off");
        LevelSpec desc;
        desc.animals = {{.at = {0, 0, 3}}};
        desc.finishZ = 9.f;
        Play p(desc, [&] { progress::SetVibration(c.vibration); });
        p.StartLevel();
        p.g.Do("shoot 0 0.7");
        // Requiring the animal and then the win proves that both contacts happened, so a count of
        // 0 cannot come from a ball that missed.
        ASSERT_TRUE(p.RunUntil([] { return !LevelManager::I->collected().empty(); }, 3.f));
        p.g.Frames(20);
        // The first shot is for the animal; this one carries the ball on to the finish at z = 9.
        p.g.Do("shoot 0 1");
        ASSERT_TRUE(p.RunUntil([] { return GameManager::I->IsGameWin; }, 5.f));
        EXPECT_EQ(Pulses(p), c.pulses);
    }
}

TEST(Contacts, BlockShrinksFromOneSecondAfterItsHitAndGoesAtTwo) {
    LevelSpec desc;
    desc.cubes = {{0, 0.4f, 3}};
    Play p(desc);
    p.StartLevel();
    GameObject* cube = p.Find("Cube");
    ASSERT_TRUE(cube);
    auto* probe = cube->GetComponent<ContactProbe>();
    p.g.Do("shoot 0 0.7");
    ASSERT_TRUE(p.RunUntil([&] { return probe->firstContact >= 0; }, 3.f));
    // The probe's own contact time is used instead of the clock after the frame, since the checks
    // below leave margins of only 0.05 s.
    float hit = probe->firstContact;
    EXPECT_EQ(Pulses(p), 0);  // blocks give no pulse
    p.WaitUntilTime(hit + 0.95f);
    EXPECT_FLOAT_EQ(cube->transform().localScale().x, 1.f);
    // Halfway through a shrink that runs from 1 s to 1.5 s. Only a size strictly between full and
    // none is required, so the shape of the curve does not matter.
    p.WaitUntilTime(hit + 1.25f);
    float mid = cube->transform().localScale().x;
    EXPECT_GT(mid, 0.f);
    EXPECT_LT(mid, 1.f);
    p.WaitUntilTime(hit + 1.55f);
    EXPECT_NEAR(cube->transform().localScale().x, 0.f, 1e-4f);
    p.WaitUntilTime(hit + 1.95f);
    EXPECT_TRUE(p.Find("Cube"));
    p.WaitUntilTime(hit + 2.05f);
    EXPECT_FALSE(p.Find("Cube"));
}

TEST(Contacts, BreakableObstacleBreaksOnceAndSilentlyWithSoundOff) {
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        LevelSpec desc;
        desc.breakables = {{0, 0.5f, 4}};
        Play p(desc, [sound] { progress::SetSound(sound); });
        p.StartLevel();
        GameObject* crate = p.Find("Crate");
        ASSERT_TRUE(crate);
        auto* col = crate->GetComponent<Collider>();
        p.g.Do("shoot 0 0.8");
        // The collider going off marks the break, and it is also what keeps a second contact from
        // breaking the crate again.
        ASSERT_TRUE(p.RunUntil([&] { return !col->enabled(); }, 3.f));
        float hit = p.Now();
        EXPECT_TRUE(crate->transform().Find("Partical")->gameObject().activeSelf());
        EXPECT_EQ(crate->GetComponent<AudioSource>()->isPlaying(), sound);
        EXPECT_EQ(Pulses(p), 0);  // a solid obstacle gives no pulse
        // Unlike a block, which waits a second first, the crate shrinks from the moment it breaks
        // and is down to nothing after half a second.
        p.WaitUntilTime(hit + 0.55f);
        EXPECT_NEAR(crate->transform().localScale().x, 0.f, 1e-4f);
        p.WaitUntilTime(hit + 2.1f);
        EXPECT_FALSE(p.Find("Crate"));
        EXPECT_FALSE(GameManager::I->IsGameOver);
    }
}

}  // namespace
