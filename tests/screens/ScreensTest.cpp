// The screens as a player meets them, headless through the real game: the start fade, the
// home, in-play and game-over screens, the settings dialog and its switches, and the sound
// manager's effects and music across restarts.
#include <gtest/gtest.h>

#include <set>

#include "app/Driver.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/Synth.h"
#include "engine/platform/PrefStore.h"
#include "engine/sdk/analytics/Analytics.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Ui.h"
#include "game/core/Helper.h"
#include "game/core/SoundManager.h"
#include "game/core/UIManager.h"
#include "game/gameplay/GameManager.h"
#include "game/screens/GameOver.h"
#include "game/screens/GamePlayPanel.h"
#include "game/screens/HomePanel.h"
#include "game/screens/SettingPanel.h"
#include "tests/support/Harness.h"

namespace wm {
namespace {

using test::Game;
using test::TempDir;

// gtest makes a new fixture for each test, so stored values do not carry over from one to the
// next. The fixture's game does not exist until Boot is called, which lets a test hand in its own
// services; the level label test makes its own Game objects instead.
class Screens : public ::testing::Test {
  protected:
    // configure is passed on to Game; the loss test uses it to put in a FakeAnalytics that it can
    // read afterwards.
    void Boot(std::function<void(Services&)> configure = {}) {
        game = std::make_unique<Game>(dir.path(), 1, std::move(configure));
    }
    // A fresh program on the same data directory (a restart of the app).
    void Relaunch() {
        // The old game has to be gone before the new one is made: assigning over it would build
        // the second while the first still lived on the same directory.
        game.reset();
        Boot();
    }
    // Try answers with an empty string on success, so a failed tap shows its reply together with
    // the button's name.
    void Tap(const std::string& name) { EXPECT_EQ(game->Try("tap " + name), "") << name; }
    // The reference belongs to the current game's services, so it has to be fetched again after
    // Relaunch.
    NullAudioDevice& Audio() {
        auto d = std::dynamic_pointer_cast<NullAudioDevice>(game->engine().services().audio);
        EXPECT_TRUE(d) << "headless runs record audio on the null device";
        return *d;
    }
    // Counts what the device has recorded so far, so callers compare with a count taken before the
    // action.
    int Clicks() { return Audio().CountEvents(AudioEventKind::OneShot, Synth::Click()->name); }
    int MusicStarts() { return Audio().CountEvents(AudioEventKind::MusicStart); }
    bool Shown(const std::string& screen) { return game->ScreenShown(screen); }
    // Looks the field up through the current UIManager on each call. A reloaded scene has new
    // screens, so fetch the reference again after a load.
    GameObject& Screen(Ref<GameObject> UIManager::*field) { return *((*UIManager::I).*field); }
    float Scale(GameObject& go) { return go.transform().localScale().x; }
    nlohmann::json Settings() { return game->State()["settings"]; }

    // Declared before game so that it is destroyed after it: members go in reverse order, and the
    // game uses the directory while it lives.
    TempDir dir;
    std::unique_ptr<Game> game;
};

TEST_F(Screens, FadeCoversTheStartAndIsGoneAfterOneSecond) {
    Boot();
    for (int load = 0; load < 2; ++load) {
        GameObject& fade = Screen(&UIManager::FadeOutPanel);
        ASSERT_TRUE(Shown("FadeOutPanel")) << "load " << load;
        // Full screen, drawn over everything else, opaque.
        Rect r = AsRect(fade)->rect();
        EXPECT_EQ(r.width, kUiCanvasWidth);
        EXPECT_EQ(r.height, CanvasHeight());
        EXPECT_EQ(&fade.transform(), fade.transform().parent()->children().back());
        Image* image = fade.GetComponent<Image>();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->color.a, 1.f);
        // The default ease (OutQuad) runs over one second of game time.
        game->Wait(0.5f);
        EXPECT_NEAR(image->color.a, 1.f - Evaluate(Ease::OutQuad, 0.5f), 0.02f);
        game->Wait(0.45f);
        EXPECT_TRUE(Shown("FadeOutPanel"));
        EXPECT_GT(image->color.a, 0.f);
        game->Wait(0.1f);
        EXPECT_FALSE(Shown("FadeOutPanel"));
        EXPECT_EQ(image->color.a, 0.f);
        game->Wait(2.f);
        EXPECT_FALSE(Shown("FadeOutPanel")) << "stays hidden for the rest of the scene";
        game->Do("key space");  // every scene load brings a fresh fade
    }
}

TEST_F(Screens, StartingScreensAndTheHomeButtons) {
    Boot();
    auto screens = game->State()["screens"];
    std::set<std::string> up(screens.begin(), screens.end());
    // The coin label comes with the in-play screen (PhoneShapesTest).
    EXPECT_EQ(up, (std::set<std::string>{"HomePanel", "PlayerControllerPanel", "FadeOutPanel",
                                         "BanerAdsPanel"}));
    // Presses away from the home buttons reach what lies under the home screen (the power
    // control), even while the fade is still up.
    GameObject& home = Screen(&UIManager::HomePanel);
    for (Vec2 p : {Vec2{360, 600}, Vec2{360, 800}, Vec2{90, 1020}, Vec2{360, 1180}}) {
        GameObject* hit = game->app->events().RaycastTop(CanvasFromTopLeft(p));
        EXPECT_TRUE(!hit || !hit->transform().IsChildOf(&home.transform()))
            << "(" << p.x << ", " << p.y << ") is taken by " << HierarchyPath(*hit);
    }

    // Settings opens over the home screen, which stays up.
    int clicks = Clicks();
    Tap("SettingButton");
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_TRUE(Shown("SettingPanel"));
    EXPECT_TRUE(Shown("HomePanel"));
    game->Wait(0.6f);
    Tap("CloseButton");
    game->Wait(0.6f);
    EXPECT_FALSE(Shown("SettingPanel"));

    // Start: no click, home away, in-play up.
    clicks = Clicks();
    Tap("StartButton");
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_FALSE(Shown("HomePanel"));
    EXPECT_TRUE(Shown("GamePlayPanel"));
}

TEST_F(Screens, ShopButtonSwapsHomeAndAimLayerForTheShop) {
    Boot();
    int clicks = Clicks();
    Tap("ShopButton");
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_FALSE(Shown("HomePanel"));
    EXPECT_FALSE(Shown("PlayerControllerPanel"));
    EXPECT_TRUE(Shown("ShopPanel"));
    // Leaving the shop restarts the scene, which brings the home screen back.
    int loads = game->engine().sceneLoadCount();
    game->Do("key space");
    EXPECT_EQ(game->engine().sceneLoadCount(), loads + 1);
    EXPECT_TRUE(Shown("HomePanel"));
    EXPECT_TRUE(Shown("PlayerControllerPanel"));
    EXPECT_FALSE(Shown("ShopPanel"));
}

TEST_F(Screens, LevelLabelsShowTheStoredLevelNumber) {
    // Fresh install, then the counters as the level-complete screen leaves them after level
    // 12 is won: the shown number is 13 while a random earlier template is placed.
    struct Case {
        int storedNumber;
        int storedTemplate;
        const char* label;
    };
    for (Case c : {Case{0, 0, "LEVEL 1"}, Case{13, 1, "LEVEL 13"}}) {
        TempDir d;
        if (c.storedNumber) {
            // The store is destroyed at the end of this block, before the game opens the same
            // directory. With 0 nothing is stored, as on a fresh install.
            SqlitePrefStore store(d.path());
            store.SetInt("CurrentLevelNumber", c.storedNumber);
            // A template different from the number shows that the label follows
            // CurrentLevelNumber: 13 and 1 give LEVEL 13.
            store.SetInt("CurrentLevel", c.storedTemplate);
        }
        Game g(d.path());
        ASSERT_TRUE(HomePanel::I);
        EXPECT_EQ(HomePanel::I->_LevelText->text, c.label);
        EXPECT_EQ(g.Try("tap StartButton"), "");
        ASSERT_TRUE(GamePlayPanel::Instance);
        EXPECT_EQ(GamePlayPanel::Instance->LevelText->text, c.label);
    }
    // Written each time the home screen is shown, and after a reload.
    TempDir d;
    Game g(d.path());
    Helper::CurrentLevelNumber = 13;
    // Hiding and showing the screen has to bring the new number into the label without a scene
    // load.
    UIManager::I->HomePanel->SetActive(false);
    UIManager::I->HomePanel->SetActive(true);
    EXPECT_EQ(HomePanel::I->_LevelText->text, "LEVEL 13");
    Helper::CurrentLevelNumber = 14;
    g.Do("key space");
    EXPECT_EQ(HomePanel::I->_LevelText->text, "LEVEL 14");
}

TEST_F(Screens, SettingsPopsInAndOutOverHalfASecond) {
    Boot();
    game->Wait(1.1f);
    SettingPanel* settings = Screen(&UIManager::SettingPanel).GetComponent<SettingPanel>();
    ASSERT_TRUE(settings);
    GameObject& bg = *settings->BG;
    EXPECT_EQ(Scale(bg), 1.f) << "the scene leaves the panel at full size";
    // Twice: the second opening starts from nothing again, and the same curve follows.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(game->Try("tap SettingButton"), "");  // clicks, then one frame passes
        float peak = 0;
        // The tap has already passed frame 1, so the loop steps only from frame 2 on. Thirty
        // frames make the half second: frame 15 is compared with the curve at t = 0.5.
        for (int frame = 1; frame <= 30; ++frame) {
            if (frame > 1) game->Frames(1);
            float t = frame / 30.f;
            ASSERT_NEAR(Scale(bg), Evaluate(Ease::OutBack, t), 2e-3f) << "frame " << frame;
            peak = std::max(peak, Scale(bg));
        }
        EXPECT_GT(peak, 1.05f) << "overshoots before it settles";
        EXPECT_EQ(Scale(bg), 1.f);

        EXPECT_EQ(game->Try("tap CloseButton"), "");
        float low = 1;
        // Stops at frame 29, because frame 30 is the one that hides the panel and is checked alone
        // below. InBack first goes below 0, so the panel swells a little before it shrinks.
        for (int frame = 1; frame < 30; ++frame) {
            if (frame > 1) game->Frames(1);
            ASSERT_NEAR(Scale(bg), 1.f - Evaluate(Ease::InBack, frame / 30.f), 2e-3f)
                << "frame " << frame;
            low = std::min(low, Scale(bg));
            ASSERT_TRUE(Shown("SettingPanel")) << "hidden only once the panel has shrunk";
        }
        EXPECT_GT(Scale(bg), 0.f);
        game->Frames(1);
        EXPECT_EQ(Scale(bg), 0.f);
        EXPECT_FALSE(Shown("SettingPanel"));
        EXPECT_TRUE(Shown("HomePanel"));
    }
}

TEST_F(Screens, SwitchesAreStoredInvertedAndClickBeforeTheyChange) {
    Boot();
    struct Case {
        const char* button;
        const char* key;
        const char* marker;
        int clickSwitchingOff, clickSwitchingOn;
    };
    // Sound: the click plays before the switch changes, so switching off is heard and
    // switching back on is not.
    const Case cases[] = {{"SoundButton", "Sound", "SoundOff", 1, 0},
                          {"MusicButton", "Music", "MusicOff", 1, 1},
                          {"VibrationButton", "Vibration", "VibrationOff", 1, 1}};
    Tap("SettingButton");
    EXPECT_EQ(
        Settings(),
        (nlohmann::json{
            {"open", true}, {"SoundOff", false}, {"MusicOff", false}, {"VibrationOff", false}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        int clicks = Clicks();
        Tap(c.button);
        EXPECT_EQ(Prefs().GetInt(c.key, 0), 1) << "stored inverted: 1 means off";
        EXPECT_EQ(Settings()[c.marker], true);
        EXPECT_EQ(Clicks(), clicks + c.clickSwitchingOff);
        clicks = Clicks();
        Tap(c.button);
        EXPECT_EQ(Prefs().GetInt(c.key, 0), 0);
        EXPECT_EQ(Settings()[c.marker], false);
        EXPECT_EQ(Clicks(), clicks + c.clickSwitchingOn);
    }

    // All three off, then the program is started again: the dialog shows them as left.
    for (const Case& c : cases) Tap(c.button);
    Relaunch();
    // The new game has a new device, so this counts starts since the relaunch only.
    EXPECT_EQ(MusicStarts(), 0) << "music stays off from the start";
    EXPECT_EQ(
        Settings(),
        (nlohmann::json{
            {"open", false}, {"SoundOff", false}, {"MusicOff", false}, {"VibrationOff", false}}))
        << "nothing of the dialog is visible while it is closed";
    Tap("SettingButton");
    EXPECT_EQ(Settings(),
              (nlohmann::json{
                  {"open", true}, {"SoundOff", true}, {"MusicOff", true}, {"VibrationOff", true}}));
    // These flags are not inverted: a stored 1 reads back as false.
    EXPECT_FALSE(Helper::Sound);
    EXPECT_FALSE(Helper::Music);
    EXPECT_FALSE(Helper::Vibration);
}

TEST_F(Screens, MusicStopsAtOnceAndRestartsFromItsBeginning) {
    Boot();
    NullAudioDevice& audio = Audio();
    EXPECT_EQ(MusicStarts(), 1) << "the music starts with the app";
    ASSERT_TRUE(audio.MusicClip());
    EXPECT_EQ(audio.MusicClip()->name, Synth::MusicLoop()->name);
    game->Wait(2.f);
    EXPECT_NEAR(audio.MusicPosition(), 2.0, 0.05);

    Tap("SettingButton");
    Tap("MusicButton");
    EXPECT_FALSE(audio.IsMusicPlaying());
    EXPECT_EQ(audio.CountEvents(AudioEventKind::MusicStop), 1);
    // Time passes while the music is off. A mere pause would resume near 2.0 and fail the position
    // check below.
    game->Wait(1.f);
    Tap("MusicButton");
    EXPECT_TRUE(audio.IsMusicPlaying());
    EXPECT_EQ(MusicStarts(), 2);
    EXPECT_LT(audio.MusicPosition(), 0.05) << "from the beginning of the track";
}

TEST_F(Screens, EffectsFollowTheSoundSwitchAndOverlapButMusicDoesNot) {
    Boot();
    NullAudioDevice& audio = Audio();
    SoundManager& sound = *SoundManager::I;
    // Names with a clip play it as a one-shot; the other five play nothing.
    struct Case {
        SoundsName name;
        AudioClipPtr clip;
    };
    const Case cases[] = {{SoundsName::ButtonClick, Synth::Click()},
                          {SoundsName::GameWin, Synth::Win()},
                          {SoundsName::GameOver, Synth::Loss()},
                          {SoundsName::Ballhit, nullptr},
                          {SoundsName::BallCollect, nullptr},
                          {SoundsName::BallPluse, nullptr},
                          {SoundsName::BallMinus, nullptr},
                          {SoundsName::GiftOpen, Synth::GiftOpen()},
                          {SoundsName::LevelUp, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.name)));
        // Drops what earlier cases recorded, so that the events belong to this name alone.
        audio.ClearEvents();
        sound.PlaySound(c.name);
        if (!c.clip) {
            EXPECT_TRUE(audio.Events().empty());
            continue;
        }
        ASSERT_EQ(audio.Events().size(), 1u);
        EXPECT_EQ(audio.Events()[0].kind, AudioEventKind::OneShot);
        EXPECT_EQ(audio.Events()[0].clip, c.clip->name);
    }
    // One effect does not cut another off.
    int before = audio.ActiveOneShots();
    sound.ButtonClick();
    sound.GameOver();
    EXPECT_EQ(audio.ActiveOneShots(), before + 2);

    // Sound off: every effect is silent, the music plays on.
    Tap("SettingButton");
    Tap("SoundButton");
    // The tap on SoundButton still clicks, as the switch changes after the click, so the events
    // are cleared only now.
    audio.ClearEvents();
    for (const Case& c : cases) sound.PlaySound(c.name);
    Tap("CloseButton");
    game->Do("key space");  // a restart clicks too
    game->Frames(1);
    EXPECT_EQ(audio.CountEvents(AudioEventKind::OneShot), 0);
    EXPECT_EQ(audio.CountEvents(AudioEventKind::MusicStop), 0);
    EXPECT_TRUE(audio.IsMusicPlaying());
}

TEST_F(Screens, RestartKeepsTheSameMusicPlaying) {
    Boot();
    NullAudioDevice& audio = Audio();
    Ref<SoundManager> first = SoundManager::I;
    game->Wait(1.5f);
    Tap("StartButton");
    game->Do("key space");  // a restart during play
    game->Frames(2);
    Tap("StartButton");
    GameManager::I->GameOver();
    // Long enough for the game-over screen, which the next test finds between about 2.4 and 2.6
    // seconds after the loss.
    game->Wait(3.f);
    game->Try("ad close");  // the interstitial, when one was ready
    game->Frames(1);
    Tap("RestartButton");
    game->Frames(2);
    // One load at the start, one by the key and one by RestartButton.
    EXPECT_EQ(game->engine().sceneLoadCount(), 3);
    EXPECT_EQ(SoundManager::I, first);
    EXPECT_EQ(game->engine().FindObjectsOfType<SoundManager>().size(), 1u)
        << "each reloaded scene's copy removed itself";
    EXPECT_EQ(MusicStarts(), 1);
    EXPECT_EQ(audio.CountEvents(AudioEventKind::MusicStop), 0);
    // The two waits add up to 4.5 seconds; the tolerance takes in the single frames of taps and
    // restarts.
    EXPECT_NEAR(audio.MusicPosition(), 1.5 + 3.0, 0.25) << "the track ran on without a break";
    // The effects source still works from the surviving object.
    int clicks = Clicks();
    SoundManager::I->ButtonClick();
    EXPECT_EQ(Clicks(), clicks + 1);
}

TEST_F(Screens, EveryLossReportsAsksForAnInterstitialAndPopsAnEmoji) {
    auto analytics = std::make_shared<FakeAnalytics>();
    // The lambda holds a copy of the shared pointer, so the test reads the very object the game
    // logs to.
    Boot([analytics](Services& s) { s.analytics = analytics; });
    auto lossEvents = [&] {
        int n = 0;
        for (auto& e : analytics->EventsLogged()) n += e.name == "Level_Faild";
        return n;
    };
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        // A different number for each loss, 7 and then 8, shows that the event carries the current
        // level.
        Helper::CurrentLevelNumber = 6 + loss;
        // Let the stand-in networks fill an interstitial, so the request shows as an advert.
        for (int i = 0; i < 600 && game->State()["ads"]["Intertitial"]["loaded"].empty(); ++i)
            game->Frames(6);
        Tap("StartButton");
        GameManager::I->GameOver();
        // Just short of the delay: neither panel nor event may appear yet, so only the events of
        // earlier rounds are counted.
        game->Wait(2.4f);
        EXPECT_FALSE(Shown("GameOverPanel"));
        EXPECT_EQ(lossEvents(), loss - 1);
        // Steps by single frames so that the loop ends on the very frame that shows the panel; the
        // check of the emoji's first step depends on it.
        for (int i = 0; i < 12 && !Shown("GameOverPanel"); ++i) game->Frames(1);
        ASSERT_TRUE(Shown("GameOverPanel"));

        auto events = analytics->EventsLogged();
        ASSERT_EQ(lossEvents(), loss);
        EXPECT_EQ(events.back().name, "Level_Faild");
        ASSERT_EQ(events.back().params.size(), 1u);
        EXPECT_EQ(events.back().params[0].name, "Level");
        EXPECT_EQ(events.back().params[0].value, AnalyticsValue{std::int64_t{6 + loss}});
        auto onScreen = game->State()["ads"]["onScreen"];
        ASSERT_TRUE(onScreen.is_object()) << "an interstitial is up over the game-over screen";
        EXPECT_EQ(onScreen["kind"], "Intertitial");

        // The emoji grows from nothing with an overshoot and shows one of the faces.
        GameOver* over = Screen(&UIManager::GameOverPanel).GetComponent<GameOver>();
        ASSERT_TRUE(over && over->_Emoji);
        Image& emoji = *over->_Emoji;
        EXPECT_NEAR(Scale(emoji.gameObject()), Evaluate(Ease::OutBack, 1 / 30.f), 2e-3f)
            << "one frame into the pop-in";
        float peak = 0;
        // Forty frames outlast the thirty of the pop-in, so the scale has settled at 1 by the end.
        // The pop-in runs on while the advert is up.
        for (int i = 0; i < 40; ++i, game->Frames(1))
            peak = std::max(peak, Scale(emoji.gameObject()));
        EXPECT_GT(peak, 1.05f);
        EXPECT_EQ(Scale(emoji.gameObject()), 1.f);
        bool known = false;
        for (auto& s : over->EmojiList) known |= s.texture == emoji.sprite.texture;
        EXPECT_TRUE(known);

        // The advert lies over the game-over screen and is closed before RestartButton is tapped.
        // One is known to be up here, so closing it must succeed.
        EXPECT_EQ(game->Try("ad close"), "");
        game->Frames(2);
        Tap("RestartButton");
        game->Frames(1);
        EXPECT_TRUE(Shown("HomePanel"));
        EXPECT_FALSE(Shown("GameOverPanel"));
    }
}

TEST_F(Screens, EmojiIsChosenAtRandomFromTheList) {
    Boot();
    GameObject& panel = Screen(&UIManager::GameOverPanel);
    GameOver* over = panel.GetComponent<GameOver>();
    ASSERT_TRUE(over);
    ASSERT_EQ(over->EmojiList.size(), 6u);
    std::set<const Texture*> seen;
    for (int i = 0; i < 40; ++i) {
        // The face is chosen while SetActive runs, so no frame has to pass between shows.
        panel.SetActive(true);
        seen.insert(over->_Emoji->sprite.texture.get());
        panel.SetActive(false);
    }
    // With equal chances, the probability that forty shows meet three faces or fewer is at most 20
    // x (1/2)^40, so bad luck is no practical cause of failure.
    EXPECT_GE(seen.size(), 4u) << "forty shows should meet most of the six faces";
}

}  // namespace
}  // namespace wm
