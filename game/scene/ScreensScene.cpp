// The interface canvas and its screens, in drawing order (later ones on top). Numbers come
// from the theme; object names are what `tap NAME` and the driver's `state` use.
#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "game/core/Tags.h"
#include "game/core/UIManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/scene/SceneParts.h"
#include "game/screens/CoinPanel.h"
#include "game/screens/FadeOut.h"
#include "game/screens/GameOver.h"
#include "game/screens/GamePlayPanel.h"
#include "game/screens/HomePanel.h"
#include "game/screens/SettingPanel.h"
#include "game/shop/ShopArt.h"
#include "game/ui/Emoji.h"
#include "game/ui/Icons.h"
#include "game/ui/Theme.h"
#include "game/ui/UiKit.h"

namespace wm {

namespace {

using kit::AtBottom;
using kit::AtCanvas;
using kit::AtCentre;
using kit::AtMiddle;
using kit::LabelStyle;

// Siblings are drawn in the order they are made, so the order of the Child calls in each builder
// below decides what covers what.
GameObject& Child(Scene& scene, GameObject& parent, std::string name) {
    return scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
}

// Bold white type with a dark rim, for labels that sit straight on the 3D world.
LabelStyle OnWorld(float size) {
    // The rim grows with the type, at 9% of its size: a 50-unit label gets a 4.5-unit outline.
    return {.size = size, .outline = size * 0.09f, .outlineColor = theme::kInk, .shadow = true};
}

// The HomePanel component is added before the widgets because the level label is stored in it and
// all three buttons are bound to its methods.
void BuildHome(Scene& scene, GameObject& panel) {
    auto& home = panel.AddComponent<HomePanel>();

    auto& title = Child(scene, panel, "Title");
    // Title, level and START keep together about the middle; the corner buttons keep to the
    // bottom edge, clear of the ring.
    AtMiddle(title, {theme::kCanvasW * 0.5f, theme::kHomeTitleY}, {660, 150});
    kit::Label(title, "Wobblemoor",
               {.size = theme::kTextLogo,
                .color = theme::kPrimary,
                .outline = 11.f,
                .outlineColor = Color::white(),
                .shadow = true});

    auto& level = Child(scene, panel, "LevelText");
    AtMiddle(level, {theme::kCanvasW * 0.5f, theme::kHomeLevelY}, {520, 90});
    home._LevelText = &kit::Label(level, "", OnWorld(theme::kTextLevel));

    auto& start = kit::PillButton(scene, panel, "StartButton", "START", theme::kStartSize,
                                  kit::PrimaryLook(), theme::kTextTitle);
    // The same size goes to PillButton and to the placement; change both together, or the drawn
    // pill and its rectangle will differ.
    AtMiddle(start.gameObject(), {theme::kCanvasW * 0.5f, theme::kStartY}, theme::kStartSize);
    kit::Bind(start, home, &HomePanel::StartButtonClick);

    // Distance from a side edge to a corner button's centre, so the button's outer edge lands on
    // the margin: margin 40 and button 120 give 100. The settings button mirrors it with kCanvasW
    // - side.
    float side = theme::kMargin + theme::kIconButton * 0.5f;
    auto& shop = kit::RoundButton(scene, panel, "ShopButton", IconSprite(Icon::Cart),
                                  theme::kIconButton, kit::SecondaryLook());
    AtBottom(shop.gameObject(), {side, theme::kCornerButtonY},
             {theme::kIconButton, theme::kIconButton});
    kit::Bind(shop, home, &HomePanel::ShopButtonClick);

    auto& settings = kit::RoundButton(scene, panel, "SettingButton", IconSprite(Icon::Gear),
                                      theme::kIconButton, kit::SecondaryLook());
    AtBottom(settings.gameObject(), {theme::kCanvasW - side, theme::kCornerButtonY},
             {theme::kIconButton, theme::kIconButton});
    kit::Bind(settings, home, &HomePanel::SettingButtonClick);
}

// The ball's way from the start to the finish line, as a bar with a dot for the ball.
class TrackProgress : public Behaviour {
  public:
    Ref<Image> fill;
    Ref<RectTransform> dot;
    // Length of the dot's travel in canvas units. BuildGamePlay sets it to the bar's width; left
    // at 0, the dot would stay at the bar's centre.
    float width = 0;
    void Update() override {
        // The lookup is tried again each frame until it succeeds, since the level or the ball may
        // not be there yet. Until then the fill and the dot keep the positions the builder gave
        // them.
        if (!finish_) Find();
        PlayerController* ball = PlayerController::I.Get();
        if (!finish_ || !ball) return;
        float span = finishZ_ - startZ_;
        // Progress is measured along z only, so sideways movement does not count. Start 2, finish
        // 42 and ball at 12 give 10 / 40 = 0.25. A finish level with the start, or at a smaller z,
        // reads as 0 instead of dividing by a zero or negative span.
        float at = span > 0.01f ? (ball->transform().position().z - startZ_) / span : 0.f;
        // The finite test has to come before the clamp, because std::clamp hands a NaN straight
        // back. The clamp holds the bar at its ends when the ball rolls behind the start or past
        // the finish.
        at = std::clamp(std::isfinite(at) ? at : 0.f, 0.f, 1.f);
        if (Image* f = fill.Get()) f->SetFillAmount(at);
        // The dot is placed from the bar's centre: with a width of 400, progress 0 is -200, 0.25
        // is -100 and 1 is +200. That keeps it on the leading edge of the fill.
        if (RectTransform* d = dot.Get()) d->SetAnchoredPosition({width * (at - 0.5f), 0});
    }

  private:
    // Takes the first collider tagged Finish under the placed level as the end of the track. The
    // start is wherever the ball is at that moment, so this has to succeed before the ball is
    // launched for the bar to cover the whole way. Once found, both values are kept for the life
    // of the component.
    void Find() {
        GameObject* level = GameManager::I ? GameManager::I->placedLevel.Get() : nullptr;
        if (!level || !PlayerController::I) return;
        for (auto* c : level->GetComponentsInChildren<Collider>(true))
            if (c->CompareTag(tags::Finish)) {
                finish_ = true;
                finishZ_ = c->transform().position().z;
                startZ_ = PlayerController::I->transform().position().z;
                return;
            }
    }
    // Set together with the two distances, so Update never divides with values that have not been
    // measured.
    bool finish_ = false;
    float startZ_ = 0, finishZ_ = 0;
};

// The game-over screen's line says what ended the level.
class LossNote : public Behaviour {
  public:
    Ref<Text> text;
    // The cause is read only when the screen is enabled, so lossCause must be set before the
    // game-over panel is shown; a later change would not reach the text.
    void OnEnable() override {
        Text* t = text.Get();
        if (!t) return;
        // Without a ball controller the cause counts as None, which ends in the general "So
        // close!" line.
        LossCause cause = PlayerController::I ? PlayerController::I->lossCause : LossCause::None;
        t->text = cause == LossCause::Water      ? "Splash! The ball fell into the water."
                  : cause == LossCause::Obstacle ? "Ouch! The ball hit a red obstacle."
                                                 : "So close! Give it another go.";
    }
};

// The count of the animals collected so far; it pops at each new one.
class AnimalCount : public Behaviour {
  public:
    Ref<Text> label;
    Ref<RectTransform> badge;  // what pops
    static constexpr float kPopScale = 1.35f;
    static constexpr float kPopSeconds = 0.3f;

    // Refreshes the number without the pop, so opening the screen does not look like a new catch.
    void OnEnable() override { Show(Count(), false); }
    void Update() override {
        int n = Count();
        // The text is rewritten only when the count changes, and only a rise pops: 2 to 3 pops,
        // while a drop from 3 to 0 changes the number quietly.
        if (n != shown_) Show(n, n > shown_);
    }

  private:
    static int Count() {
        return LevelManager::I ? static_cast<int>(LevelManager::I->collected().size()) : 0;
    }
    void Show(int n, bool pop) {
        // Recorded before the null checks, so a missing label or badge does not make Update call
        // this again every frame.
        shown_ = n;
        if (Text* t = label.Get()) t->text = std::to_string(n);
        RectTransform* b = badge.Get();
        if (!pop || !b) return;
        // The running pop is stopped first, or two tweens would drive the same scale when animals
        // are hit in quick succession. Each pop then restarts from 1.35, so quick hits do not add
        // up to an ever larger badge.
        pop_.Kill();
        b->SetLocalScale({kPopScale, kPopScale, 1});
        // OutBack overshoots its target, so the badge dips slightly below full size before it
        // settles at 1.
        pop_ = Tweens::DOScale(*b, 1.f, kPopSeconds).SetEase(Ease::OutBack);
    }
    // No count can be -1, so the first comparison always differs and the label gets filled.
    int shown_ = -1;
    TweenHandle pop_;
};

void BuildGamePlay(Scene& scene, GameObject& panel) {
    auto& play = panel.AddComponent<GamePlayPanel>();
    Vec2 size = theme::kLevelPillSize;
    auto& pill = Child(scene, panel, "LevelPill");
    AtCanvas(pill, {theme::kMargin + size.x * 0.5f, theme::kLevelPillY}, size);
    kit::DropShadow(kit::Shape(pill, theme::kPill, size.y * 0.5f), 5.f, 14.f);
    auto& text = Child(scene, pill, "LevelText");
    AtCentre(text, {0, 1}, size - Vec2{24, 12});
    play.LevelText = &kit::Label(text, "", {.size = theme::kTextSmall + 2, .color = theme::kInk});

    // Between "GO!" (the coin label, its own screen) and the animal count.
    float left = theme::kProgressLeft, right = theme::kProgressRight;
    // Bar, fill, dot travel and flag position all derive from this one width. With left 300 and
    // right 700 it is 400, and the bar's centre is at 500.
    float width = right - left;
    auto& bar = Child(scene, panel, "Progress");
    AtCanvas(bar, {(left + right) * 0.5f, theme::kLevelPillY}, {width, theme::kProgressH});
    kit::DropShadow(kit::Shape(bar, theme::kPill.withAlpha(0.85f), theme::kProgressH * 0.5f), 3.f,
                    8.f);
    auto& fillGo = Child(scene, bar, "Fill");
    AtCentre(fillGo, {}, {width, theme::kProgressH});
    Image& fill = kit::Shape(fillGo, theme::kPrimary, theme::kProgressH * 0.5f);
    fill.type = ImageType::Filled;
    // Starts empty, matching the dot's first position at the left end, so the bar reads zero until
    // TrackProgress finds the finish.
    fill.SetFillAmount(0.f);
    auto& flag = Child(scene, bar, "FinishFlag");
    AtCentre(flag, {width * 0.5f, 0}, {theme::kProgressDot * 0.7f, theme::kProgressDot * 0.7f});
    kit::Shape(flag, theme::kInk, 4.f);
    // Made after the flag so that the ball's dot covers it on arrival; the flag is 0.7 of the
    // dot's size.
    auto& dotGo = Child(scene, bar, "BallDot");
    AtCentre(dotGo, {-width * 0.5f, 0}, {theme::kProgressDot, theme::kProgressDot});
    Image& dot = kit::Shape(dotGo, Color::white(), theme::kProgressDot * 0.5f);
    dot.outlineWidth = 4.f;
    dot.outlineColor = theme::kPrimary;
    auto& progress = bar.AddComponent<TrackProgress>();
    progress.fill = &fill;
    progress.dot = AsRect(dotGo);
    // Must equal the width of the fill, or the dot would drift away from the fill's edge as the
    // ball advances.
    progress.width = width;

    // The animals collected so far: a paw badge and the number, popping at each hit. A label
    // like the level pill (no button is this small, pale or flat).
    Vec2 countSize = theme::kAnimalCountSize;
    auto& count = Child(scene, panel, "AnimalCount");
    AtCanvas(count, {theme::kCanvasW - theme::kMargin - countSize.x * 0.5f, theme::kLevelPillY},
             countSize);
    kit::DropShadow(kit::Shape(count, theme::kPill, countSize.y * 0.5f), 5.f, 14.f);
    float badgeD = countSize.y - 12;
    auto& badge = Child(scene, count, "Badge");
    // The badge sits 6 units inside the pill's left end. For a 140 by 60 pill its diameter is 48
    // and its centre is at -70 + 6 + 24 = -40.
    AtCentre(badge, {-countSize.x * 0.5f + 6 + badgeD * 0.5f, 0}, {badgeD, badgeD});
    kit::Shape(badge, theme::kSecondary, badgeD * 0.5f, false, theme::kSecondaryDeep);
    auto& paw = Child(scene, badge, "Paw");
    AtCentre(paw, {0, 0}, {badgeD * 0.66f, badgeD * 0.66f});
    kit::Picture(paw, ShopIconSprite(ShopIcon::Paw));
    auto& number = Child(scene, count, "AnimalCountText");
    // The 18 is three gaps of 6: before the badge, between badge and number, and after the number.
    // In a 140 by 60 pill this leaves 74, centred at 70 - 6 - 37 = 27.
    float numberW = countSize.x - badgeD - 18;
    AtCentre(number, {countSize.x * 0.5f - 6 - numberW * 0.5f, 1}, {numberW, countSize.y - 12});
    auto& counter = count.AddComponent<AnimalCount>();
    counter.label = &kit::Label(number, "0", {.size = theme::kTextBody, .color = theme::kInk});
    // The reference is to the whole pill, not to the round child named Badge, so paw, number and
    // background pop as one.
    counter.badge = AsRect(count);
}

// Shows the coin label with the in-play screen and hides it with it: "GO!" belongs to the
// way from the start to the finish, not to the home, level-complete or gift screens.
class CoinLabelFollowsPlay : public Behaviour {
  public:
    Ref<GameObject> coins;
    void OnEnable() override { Set(true); }
    void OnDisable() override { Set(false); }

  private:
    // The coin panel is a separate screen beside the in-play one, not a child of it, so its
    // visibility has to be copied over. Nothing happens while the reference is empty or the state
    // already matches.
    void Set(bool on) {
        if (GameObject* c = coins.Get(); c && c->activeSelf() != on) c->SetActive(on);
    }
};

// The coin label: static text at the start of the progress bar, drawn as writing on the
// world (no pill, no icon), so nothing about it asks to be pressed.
void BuildCoins(Scene& scene, GameObject& panel) {
    auto& coins = panel.AddComponent<CoinPanel>();
    auto& text = Child(scene, panel, "CoinText");
    // Leaves 4 units between the label and the dot at its starting point. With the bar's left at
    // 300, a dot of 40 and a label of 90, the centre is 300 - 20 - 4 - 45 = 231, so the label ends
    // at 276 and the dot begins at 280.
    float x = theme::kProgressLeft - theme::kProgressDot * 0.5f - 4.f - theme::kGoLabelW * 0.5f;
    AtCanvas(text, {x, theme::kLevelPillY}, {theme::kGoLabelW, 44});
    coins.CoinText = &kit::Label(text, "GO!", OnWorld(theme::kTextSmall + 2));
}

void BuildGameOver(Scene& scene, GameObject& panel) {
    auto& over = panel.AddComponent<GameOver>();
    // The dimming comes before the dialog box so that it lies behind it.
    kit::DimLayer(scene, panel);
    Vec2 size = theme::kGameOverPanel;
    auto& box = kit::DialogPanel(scene, panel, "Panel", size, theme::kDialogCentreY);
    kit::Header(scene, box, "LEVEL FAILED", size);

    auto& note = Child(scene, box, "Note");
    AtCentre(note, {0, -size.y * 0.5f + 146}, {size.x - 80, 44});
    Text& noteText =
        kit::Label(note, "So close! Give it another go.",
                   {.size = theme::kTextBody, .bold = false, .color = theme::kInkSoft});
    // The component sits on the panel itself, so it runs whenever the screen is shown, and it
    // rewrites the label created above.
    panel.AddComponent<LossNote>().text = &noteText;

    auto& emoji = Child(scene, box, "Emoji");
    AtCentre(emoji, {0, 10}, {theme::kEmojiSize, theme::kEmojiSize});
    // front() needs at least one emoji sprite to exist. This is only the starting picture; the
    // full set goes to the GameOver component on the next line.
    over._Emoji = &kit::Picture(emoji, EmojiSprites().front());
    over.EmojiList = EmojiSprites();

    Sprite restartIcon = IconSprite(Icon::Restart);
    Vec2 buttonSize{400, 110};
    auto& restart = kit::PillButton(scene, box, "RestartButton", "RESTART", buttonSize,
                                    kit::PrimaryLook(), theme::kTextButton + 4, &restartIcon);
    AtCentre(restart.gameObject(), {0, size.y * 0.5f - 110}, buttonSize);
    // The game manager is looked up at the moment of the press, not captured while the scene is
    // being built.
    kit::Bind(restart, [] { GameManager::I->Restart(); });
}

// One switch row: round icon, name, and the switch, whose off picture is the marker.
GameObject& SwitchRow(Scene& scene, GameObject& box, const char* name, const char* label, Icon icon,
                      float y, SettingPanel& settings, void (SettingPanel::*onClick)(),
                      const char* markerName) {
    Vec2 row = theme::kSwitchRow;
    auto& go = Child(scene, box, name);
    AtCentre(go, {0, y}, row);
    kit::Shape(go, theme::kRow, row.y * 0.5f, true);
    // The button is on the row itself, so a press on the icon or the name toggles the setting as
    // well as one on the switch.
    auto& button = go.AddComponent<Button>();
    button.pressedScale = theme::kPressedScale;
    kit::Bind(button, settings, onClick);

    float iconD = row.y - 24;
    auto& badge = Child(scene, go, "Icon");
    AtCentre(badge, {-row.x * 0.5f + 12 + iconD * 0.5f, 0}, {iconD, iconD});
    kit::Shape(badge, theme::kSecondary, iconD * 0.5f, false, theme::kSecondaryDeep);
    auto& pic = Child(scene, badge, "Picture");
    AtCentre(pic, {0, 0}, {iconD * 0.62f, iconD * 0.62f});
    kit::Picture(pic, IconSprite(icon));

    auto& text = Child(scene, go, "Label");
    // The left-aligned text box starts 12 units after the icon. In a row 560 by 100 the icon is 76
    // wide and ends at -192; the label's centre is -280 + 24 + 76 + 110 = -70, so its 220 units
    // begin at -180.
    AtCentre(text, {-row.x * 0.5f + 24 + iconD + 110, 0}, {220, 56});
    kit::Label(text, label,
               {.size = theme::kTextButton - 4, .color = theme::kInk, .align = TextAlign::Left});

    // The switch as it looks when on, then the off marker drawn over it.
    Vec2 sw = theme::kSwitchSize;
    Vec2 at{row.x * 0.5f - 20 - sw.x * 0.5f, 0};
    float knob = sw.y - 12;
    // Builds one full picture of the switch; on and off are mirror images at the same place and of
    // the same size, so one can hide the other completely.
    auto make = [&](const char* objectName, bool on) -> GameObject& {
        auto& s = Child(scene, go, objectName);
        AtCentre(s, at, sw);
        kit::Shape(s, on ? theme::kSwitchOnLight : theme::kSwitchOffDeep, sw.y * 0.5f, false,
                   on ? theme::kSwitchOn : theme::kSwitchOff);
        auto& k = Child(scene, s, "Knob");
        // The knob keeps 6 units from the rim. A 130 by 60 switch has a 48-unit knob centred at
        // +35 when on and -35 when off; the word takes the opposite side.
        AtCentre(k, {(on ? 1.f : -1.f) * (sw.x - sw.y) * 0.5f, 0}, {knob, knob});
        kit::DropShadow(kit::Shape(k, Color::white(), knob * 0.5f), 3.f, 8.f);
        auto& t = Child(scene, s, "State");
        AtCentre(t, {(on ? -1.f : 1.f) * (sw.x - sw.y) * 0.5f, 1}, {sw.y + 6, sw.y - 16});
        kit::Label(t, on ? "ON" : "OFF", {.size = theme::kTextSmall});
        return s;
    };
    // The on picture stays visible at all times. Showing the marker above it makes the row read
    // OFF, and hiding the marker reveals ON, so callers handle just the one returned object.
    make("Switch", true);
    GameObject& marker = make(markerName, false);
    marker.SetActive(false);  // the dialog sets its markers each time it is shown
    return marker;
}

void BuildSettings(Scene& scene, GameObject& panel) {
    auto& settings = panel.AddComponent<SettingPanel>();
    kit::DimLayer(scene, panel);
    Vec2 size = theme::kSettingsPanel;
    auto& bg = kit::DialogPanel(scene, panel, "BG", size, theme::kDialogCentreY);
    settings.BG = &bg;
    kit::Header(scene, bg, "SETTINGS", size);

    // Row centres are counted from the dialog's centre, with a gap of 24 between rows. For a box
    // 800 high and rows of 100 they fall at -206, -82 and 42; a taller row or a fourth one needs a
    // taller box.
    float first = -size.y * 0.5f + 194, step = theme::kSwitchRow.y + 24;
    settings.SoundOff = &SwitchRow(scene, bg, "SoundButton", "SOUND", Icon::Speaker, first,
                                   settings, &SettingPanel::SoundOnOffButtonClick, "SoundOff");
    settings.MusicOff = &SwitchRow(scene, bg, "MusicButton", "MUSIC", Icon::MusicNote, first + step,
                                   settings, &SettingPanel::MusicOnOffButtonClick, "MusicOff");
    settings.VibrationOff =
        &SwitchRow(scene, bg, "VibrationButton", "VIBRATION", Icon::Vibration, first + 2 * step,
                   settings, &SettingPanel::VibrationButtonClick, "VibrationOff");

    auto& close = kit::RoundButton(scene, bg, "CloseButton", IconSprite(Icon::Close),
                                   theme::kCloseButton, kit::DangerLook(), 0.56f);
    // The centre lies 30 units in from both edges of the corner, so a button wider than 60 hangs
    // over the dialog's rim.
    AtCentre(close.gameObject(), {size.x * 0.5f - 30, -size.y * 0.5f + 30},
             {theme::kCloseButton, theme::kCloseButton});
    kit::Bind(close, settings, &SettingPanel::CloseButtonClick);
}

void BuildBanner(Scene& scene, GameObject& panel) {
    auto& strip = Child(scene, panel, "Strip");
    AtCanvas(strip, {theme::kCanvasW * 0.5f, theme::kBannerH * 0.5f},
             {theme::kCanvasW, theme::kBannerH});
    kit::Shape(strip, theme::kBannerStrip, 0.f);
}

// The colour goes straight on the panel and not on a child, so FadeOut's image and the screen are
// the same object.
void BuildFade(GameObject& panel) {
    auto& fade = panel.AddComponent<FadeOut>();
    fade._Image = &kit::Shape(panel, theme::kFade, 0.f);
}

}  // namespace

// Each screen's object is handed to the UI manager before its contents are built. The order of the
// blocks is the drawing order, so moving one changes which screens it covers.
void BuildScreens(Scene& scene, UIManager& ui) {
    auto& canvas = scene.CreateGameObject<RectTransform>("Canvas");
    canvas.AddComponent<Canvas>();
    auto screen = [&](const char* name, bool shown, bool safe = true) -> GameObject& {
        return kit::Screen(scene, canvas, name, shown, safe);
    };

    // Bottom first. The aim layer lies under the home screen, which lets presses outside
    // its buttons through, so the first press on the power control starts the level.
    auto& aim = screen("PlayerControllerPanel", true);
    ui.PlayerControllerPanel = &aim;
    BuildAimControls(scene, aim);

    auto& play = screen("GamePlayPanel", false);
    ui.GamePlayPanel = &play;
    BuildGamePlay(scene, play);

    auto& coins = screen("CoinPanel", false);
    ui.CoinPanel = &coins;
    BuildCoins(scene, coins);
    // Added only once both screens exist. From here on the coin panel follows the in-play panel's
    // enabling and disabling.
    play.AddComponent<CoinLabelFollowsPlay>().coins = &coins;

    auto& home = screen("HomePanel", true);
    ui.HomePanel = &home;
    BuildHome(scene, home);

    auto& over = screen("GameOverPanel", false);
    ui.GameOverPanel = &over;
    BuildGameOver(scene, over);

    auto& win = screen("GameWinPanel", false);
    ui.GameWinPanel = &win;
    BuildLevelCompleteScreen(scene, win);

    auto& gift = screen("GiftPanel", false);
    ui.GiftPanel = &gift;
    BuildGiftScreen(scene, gift);

    auto& shop = screen("ShopPanel", false);
    ui.ShopPanel = &shop;
    BuildShopScreen(scene, shop);

    // Created after the home, play and result screens, so the dialog opens on top of them.
    auto& settings = screen("SettingPanel", false);
    ui.SettingPanel = &settings;
    BuildSettings(scene, settings);

    // Visible from the start and above every screen before it; only the fade is drawn over it.
    auto& banner = screen("BanerAdsPanel", true);
    ui.BanerAdsPanel = &banner;
    BuildBanner(scene, banner);

    // Shown by the UI manager when it is enabled; lets presses through while it fades.
    auto& fade = screen("FadeOutPanel", false, false);
    // The last screen made, so it covers everything including the banner strip, and the only one
    // that passes false for safe.
    ui.FadeOutPanel = &fade;
    BuildFade(fade);
}

}  // namespace wm
