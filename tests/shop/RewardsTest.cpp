// The level-complete screen with its gift meter and the gift screen, played through the real
// game: wins, interstitials, counters, the meter's fill, gifts opened and declined.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "game/core/UIManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/shop/GiftPanel.h"
#include "game/ui/Theme.h"
#include "tests/shop/RewardsFixture.h"

namespace wm {
namespace {

using test::RewardsTest;

namespace {
// Button clicks heard so far in this run.
int Clicks() {
    // Gives -1 when the audio service is not the null device. The total covers the whole run, so
    // callers take a reading before and after a tap and compare the two.
    auto d = std::dynamic_pointer_cast<NullAudioDevice>(Engine::Current().services().audio);
    return d ? d->CountEvents(AudioEventKind::OneShot, Synth::Click()->name) : -1;
}
}  // namespace

// Runs frames until the gift screen is up (at most `seconds`).
bool WaitForGift(test::Game& g, float seconds) {
    // Counts 60 frames to the second, so 1.2 s allows 72 frames. It stops on the first frame that
    // shows the screen, which lets callers time the gift's animation from there.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        if (g.ScreenShown("GiftPanel")) return true;
        g.Frames(1);
    }
    // Looks once more, for a screen that came up on the very last frame.
    return g.ScreenShown("GiftPanel");
}

TEST_F(RewardsTest, MeterAtEightyCountsToAHundredAndHandsOverToTheGift) {
    Boot();
    // A win is worth 20, so 80 is the value that fills the meter exactly to 100 and earns a gift.
    Helper::CurrentPercentage = 80;
    // Frequency 0 keeps interstitials away, so no advert covers the screens under test.
    Helper::ShowIntertisilaAdsNumber = 0;
    Win();
    nlohmann::json m = Meter();
    EXPECT_TRUE(m["shown"]);
    EXPECT_TRUE(m["gift"]);
    EXPECT_FALSE(m["emoji"]);
    // The one frame run by Win already counts the first percent: 80 shows as 81.
    EXPECT_EQ(m["text"], "81%");
    EXPECT_NEAR(m["fill"].get<float>(), 0.81f, 1e-4f);
    EXPECT_EQ(m["continueScale"], 0.f);

    EXPECT_EQ(m["CurrentPercentage"], 0) << "the gift's empty meter, stored with the win";

    // Ten steps of 0.05 s take the text from 81 to 91.
    game->Wait(0.5f);  // one percent per 0.05 s
    m = Meter();
    EXPECT_EQ(m["text"], "91%");

    // The nine percent left take 0.45 s; the remaining 0.1 s is for the change to the gift screen.
    game->Wait(0.55f);
    EXPECT_EQ(Meter()["CurrentPercentage"], 0);
    EXPECT_TRUE(game->ScreenShown("GiftPanel"));
    EXPECT_FALSE(game->ScreenShown("GameWinPanel"));
    EXPECT_FALSE(game->ScreenShown("GamePlayPanel"));
    EXPECT_FALSE(game->ScreenShown("HomePanel"));
    nlohmann::json g = Gift();
    EXPECT_TRUE(g["shown"]);
    EXPECT_FALSE(g["item"].is_null()) << "a locked regular skin is offered";
    game->Wait(2.f);
    EXPECT_EQ(Meter()["continueScale"], 0.f) << "the win screen's continue never shows";
}

// The stars count the level's animals collected, and the screen says so under them.
TEST_F(RewardsTest, StarsSayWhatTheyCount) {
    Boot();
    Helper::ShowIntertisilaAdsNumber = 0;
    int all = LevelManager::I->animalsInLevel();
    // With fewer than two animals the case of one collected would be the same as none missing, and
    // its caption would read "ALL" instead.
    ASSERT_GE(all, 2);
    struct Case {
        int got;
        std::string caption;
    };
    const Case cases[] = {
        {0, "0 OF " + std::to_string(all) + " ANIMALS COLLECTED"},
        {1, "1 OF " + std::to_string(all) + " ANIMALS COLLECTED"},
        {all, "ALL " + std::to_string(all) + " ANIMALS COLLECTED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Puts the animals straight into the level's list, so no play is needed to collect them.
        for (int i = 0; i < c.got; ++i) LevelManager::I->AddAnimalToList(AnimalEnum::Cat);
        Win();
        EXPECT_EQ(Meter()["starsCaption"], c.caption);
        // The captions expect exact counts, so each case needs a fresh scene with nothing
        // collected yet.
        Reload();
    }
}

TEST_F(RewardsTest, MeterAtZeroStopsAtTwentyAndTheContinueButtonBouncesIn) {
    Boot();
    Helper::ShowIntertisilaAdsNumber = 0;
    Win();
    EXPECT_EQ(Meter()["text"], "1%");
    // The stored value and the shown one part here: the store has the full step at once, while the
    // text climbs from 1% to 20%.
    EXPECT_EQ(Meter()["CurrentPercentage"], 20) << "stored with the counters; the fill shows it";
    // The 19 percent still to go take 0.95 s.
    game->Wait(1.f);
    nlohmann::json m = Meter();
    EXPECT_EQ(m["CurrentPercentage"], 20);
    EXPECT_EQ(m["text"], "20%");
    EXPECT_NEAR(m["fill"].get<float>(), 0.2f, 1e-4f);
    // The button comes in only after the fill, so it is at full size about two seconds after the
    // win.
    game->Wait(1.05f);
    EXPECT_EQ(Meter()["continueScale"], 1.f);
    EXPECT_FALSE(game->ScreenShown("GiftPanel"));

    game->Do("tap NextButton");
    game->Frames(2);
    EXPECT_FALSE(game->ScreenShown("GameWinPanel")) << "the next level loaded";
    EXPECT_EQ(int(Helper::CurrentLevel), 2);
    EXPECT_EQ(int(Helper::CurrentLevelNumber), 2);
}

// The meter's step is stored with the win: leaving during the fill, by quitting or by being
// killed, keeps it, whether the fill was to end on a number or on the gift.
TEST_F(RewardsTest, LeavingDuringTheFillKeepsTheWinsStep) {
    // The pairs follow from the step of 20: 0 becomes 20, while 80 reaches 100 and is stored as 0,
    // the empty meter after a gift.
    struct Case {
        const char* name;
        bool kill;
        int before, after;
    };
    for (const Case& c :
         {Case{"quit", false, 0, 20}, Case{"kill", true, 0, 20},
          Case{"quit before the gift", false, 80, 0}, Case{"kill before the gift", true, 80, 0}}) {
        SCOPED_TRACE(c.name);
        test::TempDir fresh;
        auto play = [&] {
            Boot(1.0, 1, &fresh.path());
            Helper::ShowIntertisilaAdsNumber = 0;
            Helper::CurrentPercentage = c.before;
            Win();
            game->Wait(0.3f);  // the bar is on its way
        };
        if (c.kill) {
            // The child plays in its own process and shares only the directory with the parent.
            // SIGKILL cannot be caught, so no destructor or exit handler gets to save anything,
            // and what the next boot finds was written before the kill.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                play();
                kill(getpid(), SIGKILL);
                // Reached only if the signal was not delivered. The parent then sees a normal exit
                // and fails at WIFSIGNALED.
                _exit(3);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not get as far as the kill";
        } else {
            // Here 0.3 s is about six of the 19 steps, so the game is left well before the fill
            // ends.
            play();
            EXPECT_EQ(Meter()["continueScale"], 0.f) << "still filling";
            EXPECT_FALSE(game->ScreenShown("GiftPanel"));
            // The orderly way out: the game's destructors run before the directory is opened
            // again.
            game.reset();
        }
        // Boots a second game on the same directory, so the values checked below come from what
        // the first one stored.
        Boot(1.0, 1, &fresh.path());
        EXPECT_EQ(int(Helper::CurrentPercentage), c.after);
        EXPECT_EQ(int(Helper::CurrentLevelNumber), 2);
        // Ends the game before its directory goes out of scope, and leaves none alive when the
        // next case forks.
        game.reset();
    }
}

TEST_F(RewardsTest, InterstitialFollowsTheStoredFrequency) {
    struct Case {
        int frequency, level;
        bool shown;
    };
    // An advert is due when the level just won divides evenly by the frequency: 6 by 3 leaves 0
    // and shows one, 4 by 3 leaves 1 and does not. The sign makes no difference, as -3 shows, and
    // 0 means no advert instead of a division by zero.
    const Case cases[] = {{3, 3, true}, {3, 4, false}, {3, 5, false}, {3, 6, true},  {3, 9, true},
                          {1, 7, true}, {0, 5, false}, {-3, 6, true}, {-3, 4, false}};
    Boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frequency " << c.frequency << ", level " << c.level);
        Helper::ShowIntertisilaAdsNumber = c.frequency;
        Helper::CurrentLevelNumber = c.level;
        Helper::CurrentLevel = 1;
        // Emptied for each case; otherwise the steps of 20 would add up over the wins and bring in
        // the gift screen.
        Helper::CurrentPercentage = 0;
        Win();
        game->Frames(2);
        EXPECT_EQ(AdUp() == "Intertitial", c.shown);
        // Closes the advert only if one is up, since Do expects its command to succeed.
        if (!AdUp().empty()) game->Do("ad close");
        // The rest of the sequence runs whatever the frequency.
        EXPECT_EQ(int(Helper::CurrentLevelNumber), c.level + 1);
        // The template was set back to 1 for this case, so it is 2 after the win whatever the
        // level number.
        EXPECT_EQ(int(Helper::CurrentLevel), 2);
        if (c.frequency == 0) {
            game->Wait(1.05f);
            EXPECT_EQ(int(Helper::CurrentPercentage), 20);
        }
        // The win is reported with the number the player saw.
        bool reported = false;
        nlohmann::json analytics = game->driver->Section("analytics");
        for (auto& e : analytics["events"])
            reported |= e["name"] == "Level_Win" && e["params"]["Level"] == c.level;
        EXPECT_TRUE(reported);
        Reload();
        game->Wait(0.5f);  // the next interstitial loads
    }
}

TEST_F(RewardsTest, PastTheLastTemplateEveryWinDrawsAnEarlierOne) {
    Boot();
    Helper::ShowIntertisilaAdsNumber = 0;
    int templates = Resources::CountFolder("Levels");
    ASSERT_GT(templates, 1);

    // Starts one before the last template. With ten templates, winning number 9 leads to 10, and
    // only the wins after that draw from 1 to 9.
    Helper::CurrentLevelNumber = templates - 1;
    Helper::CurrentLevel = templates - 1;
    Win();
    EXPECT_EQ(int(Helper::CurrentLevel), templates) << "the last template is still played in turn";
    Reload();

    std::set<int> drawn;
    for (int won = templates; won < templates + 8; ++won) {
        Win();
        EXPECT_EQ(int(Helper::CurrentLevelNumber), won + 1);
        int t = Helper::CurrentLevel;
        EXPECT_GE(t, 1);
        // The last template is left out of the draw, so the upper bound is strict.
        EXPECT_LT(t, templates);
        drawn.insert(t);
        Reload();
    }
    // Eight draws must give at least three different templates, so neither a fixed one nor two
    // taken in turn would pass.
    EXPECT_GT(drawn.size(), 2u) << "a fresh draw each time";
}

TEST_F(RewardsTest, GiftsFallBackToTheKindStillLocked) {
    for (bool ballsOpen : {true, false}) {
        SCOPED_TRACE(ballsOpen ? "all regular balls open" : "all regular animals open");
        test::TempDir fresh;
        // Opened skins are stored, so the second round needs an empty directory; otherwise the
        // first round's kind would still be open and nothing would be left to give.
        Boot(1.0, 1, &fresh.path());
        Helper::ShowIntertisilaAdsNumber = 0;
        if (ballsOpen)
            OpenAll(GameManager::I->RegularBallPrefabs, Shop_Item_Type::Reguler_Ball);
        else
            OpenAll(GameManager::I->RegularAnimalsList, Shop_Item_Type::Reguler_Animal);
        Shop_Item_Type locked =
            ballsOpen ? Shop_Item_Type::Reguler_Animal : Shop_Item_Type::Reguler_Ball;
        // A kind picked by an even chance could be the locked one by luck once, but eight times
        // running only once in 256.
        for (int i = 0; i < 8; ++i) {
            // Each win that earns a gift empties the meter, so it has to be put back to 80 every
            // time.
            Helper::CurrentPercentage = 80;
            Win();
            ASSERT_TRUE(WaitForGift(*game, 1.2f));
            nlohmann::json g = Gift();
            // ItemType is 0 for a ball and 1 for an animal.
            EXPECT_EQ(g["ItemType"], ballsOpen ? 1 : 0);
            int n = g["CurrentGitSkinNumber"];
            EXPECT_FALSE(IsOpen(locked, n)) << "only locked skins are given";
            EXPECT_EQ(g["item"], "Gift_" + Helper::ItemName(locked, n));
            Reload();
        }
        game.reset();
    }
}

TEST_F(RewardsTest, EmojiInsteadOfTheMeterOnceEveryRegularSkinIsOpen) {
    Boot();
    OpenAll(GameManager::I->RegularBallPrefabs, Shop_Item_Type::Reguler_Ball);
    OpenAll(GameManager::I->RegularAnimalsList, Shop_Item_Type::Reguler_Animal);
    Helper::ShowIntertisilaAdsNumber = 0;
    // A value the normal step would change to 60, so finding 40 afterwards proves the win left the
    // meter alone.
    Helper::CurrentPercentage = 40;
    Helper::CurrentLevelNumber = 7;
    Win();
    nlohmann::json m = Meter();
    EXPECT_TRUE(m["emoji"]);
    EXPECT_FALSE(m["gift"]);
    // Half the time the button needs when a meter has to fill first.
    game->Wait(1.05f);
    m = Meter();
    EXPECT_EQ(m["continueScale"], 1.f) << "bounces in at once";
    EXPECT_EQ(m["CurrentPercentage"], 40) << "the meter keeps its value";
    // Only the meter is skipped; the level counter still moves on, from 7 to 8.
    EXPECT_EQ(int(Helper::CurrentLevelNumber), 8);
    EXPECT_FALSE(game->ScreenShown("GiftPanel"));
}

TEST_F(RewardsTest, GiftOpenedForOneVideoIsTheBallOfTheNextLevel) {
    Boot();
    OpenAll(GameManager::I->RegularAnimalsList, Shop_Item_Type::Reguler_Animal);  // a ball gift
    Helper::ShowIntertisilaAdsNumber = 0;
    Helper::CurrentPercentage = 80;
    // Read before the win, because the game may have asked already; only the increase counts.
    int reviews = game->driver->Section("review")["requests"];
    Win();
    ASSERT_TRUE(WaitForGift(*game, 1.2f));
    nlohmann::json g = Gift();
    ASSERT_EQ(g["ItemType"], 0);
    int n = g["CurrentGitSkinNumber"];
    EXPECT_EQ(g["item"], "Gift_Reguler_Ball" + std::to_string(n));
    EXPECT_EQ(g["watch"]["scale"], 0.f);
    EXPECT_FALSE(g["continue"]["shown"]);

    // The gift pops in, the glow grows, then the buttons: watch within 1 s, the decline
    // button 2 s after it.
    game->Wait(2.2f);
    g = Gift();
    EXPECT_EQ(g["glowScale"], 1.f);
    EXPECT_EQ(g["watch"]["scale"], 1.f);
    EXPECT_EQ(g["noThanks"]["scale"], 0.f);
    // Now 3.5 s after the gift appeared, which catches the decline button partway through growing.
    game->Wait(1.3f);
    float half = Gift()["noThanks"]["scale"];
    EXPECT_GT(half, 0.f);
    EXPECT_LT(half, 1.f);
    // At 4.2 s in total both buttons are at full size. The tests below wait that long before they
    // tap.
    game->Wait(0.7f);
    EXPECT_EQ(Gift()["noThanks"]["scale"], 1.f);
    EXPECT_GT(game->driver->Section("review")["requests"].get<int>(), reviews)
        << "each gift asks for a review";

    EXPECT_EQ(g["watch"]["label"], "OPEN");
    game->Do("tap GiftWatchButton");
    game->Frames(2);
    WatchVideo();
    g = Gift();
    EXPECT_EQ(g["header"], "CONGRATULATIONS");
    EXPECT_TRUE(g["continue"]["shown"]);
    EXPECT_FALSE(g["watch"]["shown"]);
    EXPECT_FALSE(g["noThanks"]["shown"]);
    // One video does two things: it opens the skin for good and puts it in use, as both the number
    // and the type of the current ball.
    EXPECT_TRUE(IsOpen(Shop_Item_Type::Reguler_Ball, n));
    EXPECT_EQ(int(Helper::Current_Ball_Skin), n);
    EXPECT_EQ(Helper::Current_Ball_Type.value(), "Reguler_Ball");

    // Taken just before the tap, so the check allows exactly one reload.
    int loads = game->driver->Section("sceneLoads");
    game->Do("tap GiftContinueButton");
    game->Frames(2);
    EXPECT_EQ(game->driver->Section("sceneLoads"), loads + 1);
    // The choice is stored as a number and a type; the reloaded scene has to turn them back into
    // the prefab at that index.
    EXPECT_EQ(GameManager::I->GetCurrentBallObject(),
              GameManager::I->RegularBallPrefabs[static_cast<size_t>(n)].Get());
}

TEST_F(RewardsTest, GiftDeclinedStaysLockedAndTheMeterStartsAgain) {
    Boot();
    OpenAll(GameManager::I->RegularBallPrefabs, Shop_Item_Type::Reguler_Ball);  // an animal gift
    Helper::ShowIntertisilaAdsNumber = 0;
    Helper::CurrentPercentage = 80;
    Helper::CurrentLevelNumber = 10;
    Win();
    ASSERT_TRUE(WaitForGift(*game, 1.2f));
    int n = Gift()["CurrentGitSkinNumber"];
    ASSERT_EQ(Gift()["ItemType"], 1);
    game->Wait(4.2f);
    int loads = game->driver->Section("sceneLoads");
    // Read right before the tap, so that clicks from earlier in the run do not count.
    int clicks = Clicks();
    game->Do("tap GiftNoThanksButton");
    game->Frames(2);
    EXPECT_EQ(game->driver->Section("sceneLoads"), loads + 1);
    EXPECT_EQ(Clicks(), clicks + 1) << "one click for declining, not one per layer";
    EXPECT_FALSE(IsOpen(Shop_Item_Type::Reguler_Animal, n));
    // Still the 0 stored with the win: declining neither gives the step back nor adds another.
    EXPECT_EQ(int(Helper::CurrentPercentage), 0);
    EXPECT_EQ(int(Helper::CurrentLevelNumber), 11);
    // Opening an animal would not change the ball, and neither does declining one.
    EXPECT_EQ(int(Helper::Current_Ball_Skin), 0);
}

TEST_F(RewardsTest, WatchWithNoVideoReadyChangesNothing) {
    // Only rewarded videos go unfilled; the other kinds of advert still load.
    Boot(/*rewardedFill=*/0.0);
    // The rest of the test means nothing if a video did load, so it stops here.
    ASSERT_FALSE(Helper::AdsIsLoaded);
    Helper::ShowIntertisilaAdsNumber = 0;
    Helper::CurrentPercentage = 80;
    Win();
    ASSERT_TRUE(WaitForGift(*game, 1.2f));
    int n = Gift()["CurrentGitSkinNumber"];
    int type = Gift()["ItemType"];
    game->Wait(4.2f);
    // It looks unavailable: grey, "NO VIDEO YET", the struck camera (not the restart arrow).
    GameObject& watch = *UIManager::I->GiftPanel->GetComponent<GiftPanel>()->WatchVedioButton;
    EXPECT_EQ(Gift()["watch"]["label"], "NO VIDEO YET");
    EXPECT_EQ(watch.GetComponent<Image>()->color, theme::kSwitchOff);
    // Passing true includes inactive children. One of the two icons is hidden, and it would
    // otherwise not be found and checked.
    for (auto* rt : watch.GetComponentsInChildren<RectTransform>(true)) {
        const std::string& name = rt->gameObject().name();
        if (name == "ReloadImage" || name == "VedioImage") {
            // The comparison doubles as the expected value: true for ReloadImage, which must show,
            // and false for VedioImage, which must not.
            EXPECT_EQ(rt->gameObject().activeInHierarchy(), name == "ReloadImage") << name;
        }
    }
    int clicks = Clicks();
    game->Do("tap GiftWatchButton");
    // More than the two frames that are enough for a loaded video to come up.
    game->Frames(5);
    EXPECT_EQ(AdUp(), "");
    EXPECT_EQ(Clicks(), clicks) << "nothing happens: not even a click";
    nlohmann::json g = Gift();
    EXPECT_TRUE(g["watch"]["shown"]);
    EXPECT_TRUE(g["noThanks"]["shown"]);
    EXPECT_FALSE(g["continue"]["shown"]);
    EXPECT_EQ(g["header"], "A GIFT FOR YOU");
    // The number alone does not tell a ball from an animal, so the type read earlier chooses which
    // skin to look up.
    EXPECT_FALSE(
        IsOpen(type == 0 ? Shop_Item_Type::Reguler_Ball : Shop_Item_Type::Reguler_Animal, n));
}

}  // namespace
}  // namespace wm
