// The level-complete and gift screens' content. Object names are what `tap NAME` and the
// driver's `state` use. The gift's display objects are made from the skin templates the
// first time the gift screen is shown (the templates join the scene after the screens).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"
#include "game/core/Helper.h"
#include "game/core/SoundManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/scene/RewardKit.h"
#include "game/scene/SceneParts.h"
#include "game/shop/Confetti.h"
#include "game/shop/GameWin.h"
#include "game/shop/GiftPanel.h"
#include "game/shop/SkinPreview.h"
#include "game/ui/Emoji.h"
#include "game/ui/Icons.h"
#include "game/ui/Theme.h"
#include "game/ui/UiKit.h"

namespace wm {

namespace {

using kit::AtCentre;

GameObject& Child(Scene& scene, GameObject& parent, std::string name) {
    return scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
}

constexpr Vec2 kWinPanel{600.f, 720.f};
constexpr Vec2 kGiftPanel{620.f, 900.f};
constexpr float kGiftCentreY = 690.f;
constexpr Vec2 kGiftView{330.f, 330.f};
constexpr float kGiftViewY = -95.f;  // from the panel's centre, y down
constexpr float kGiftSpin = 40.f;    // degrees per second

// Builds the offered skins' display objects from the templates when the gift screen is
// first shown; they stay inactive until the gift screen offers one.
class GiftDisplays : public Behaviour {
  public:
    Ref<GiftPanel> panel;
    Ref<GameObject> stage;  // parent of the display objects

    void Awake() override {
        GiftPanel* p = panel.Get();
        GameObject* parent = stage.Get();
        if (!p || !parent) return;
        GameManager* gm = rewards::FindGameManager();
        Scene& scene = *gameObject().scene();
        ConstructionScope scope;
        for (Shop_Item_Type type : {Shop_Item_Type::Reguler_Ball, Shop_Item_Type::Reguler_Animal}) {
            auto& out =
                type == Shop_Item_Type::Reguler_Ball ? p->RegularBallList : p->RegularAnimalList;
            out.clear();
            const auto& list = rewards::SkinList(gm, type);
            for (size_t i = 0; i < list.size(); ++i) {
                int n = static_cast<int>(i);
                GameObject* tmpl = list[i].Get();
                auto& pic =
                    rewards::SkinPicture(scene, *parent, "Gift_" + Helper::ItemName(type, n),
                                         {0, kGiftViewY}, kGiftView, tmpl, kGiftSpin);
                GameObject& go = pic.gameObject();
                auto& label = Child(scene, go, "Name");
                AtCentre(label, {0, kGiftView.y * 0.5f + 34}, {440, 56});
                kit::Label(label, rewards::SkinName(type, n, tmpl),
                           {.size = theme::kTextBody + 6, .color = theme::kInk});
                go.SetActive(false);
                out.emplace_back(&go);
            }
        }
    }
};

// Paper pieces in the palette, for the gift's celebration.
GameObject& BuildConfetti(Scene& scene, GameObject& parent, Vec2 offset) {
    auto& go = Child(scene, parent, "Partical");
    AtCentre(go, offset, {10, 10});
    auto& confetti = go.AddComponent<Confetti>();
    constexpr std::array<Color, 6> colours{theme::kPrimary,      theme::kSecondary,
                                           theme::kGold,         Color::Hex(0xFF8FAB),
                                           Color::Hex(0x9B8CFF), theme::kSwitchOnLight};
    for (int i = 0; i < 48; ++i) {
        auto& piece = Child(scene, go, "Piece");
        AtCentre(piece, {0, 0}, i % 3 == 0 ? Vec2{14, 14} : Vec2{10, 20});
        confetti.pieces.emplace_back(&kit::Shape(
            piece, colours[static_cast<size_t>(i) % colours.size()], i % 3 == 0 ? 7.f : 2.f));
    }
    go.SetActive(false);
    return go;
}

// A round badge in a colour with a white icon, for panel decorations.
void Badge(Scene& scene, GameObject& parent, std::string name, Vec2 offset, float d, Color top,
           Color bottom, const Sprite& icon) {
    auto& b = Child(scene, parent, std::move(name));
    AtCentre(b, offset, {d, d});
    kit::DropShadow(kit::Shape(b, top, d * 0.5f, false, bottom), 5.f, 14.f);
    rewards::IconAt(scene, b, "Icon", icon, {0, 0}, d * 0.6f);
}

// The stars count the level's animals collected; the caption under them says so.
class StarsLit : public Behaviour {
  public:
    std::vector<Ref<Image>> stars;  // left to right
    Ref<Text> caption;
    void OnEnable() override {
        LevelManager* lm = LevelManager::I.Get();
        int lit = lm ? lm->Stars() : 3;
        for (size_t i = 0; i < stars.size(); ++i)
            if (Image* s = stars[i].Get())
                s->color = static_cast<int>(i) < lit ? theme::kGold : Color::Hex(0xD5D8E0);
        if (Text* t = caption.Get()) t->text = Caption(lm);
    }
    // "3 OF 5 ANIMALS COLLECTED", "ALL 4 ANIMALS COLLECTED".
    static std::string Caption(const LevelManager* lm) {
        int all = lm ? lm->animalsInLevel() : 0;
        int got = lm ? static_cast<int>(lm->collected().size()) : 0;
        if (all <= 0) return "NO ANIMALS ON THIS LEVEL";
        if (got >= all)
            return all == 1 ? "THE ANIMAL COLLECTED" : fmt::format("ALL {} ANIMALS COLLECTED", all);
        return fmt::format("{} OF {} ANIMALS COLLECTED", std::max(got, 0), all);
    }
};

// The gift's watch button while no rewarded video is ready: grey, "NO VIDEO YET", a struck
// video camera, and no give under a finger, so it reads as waiting rather than as something
// to press. Its press still does what the button does (nothing, with no video).
class WatchButtonLook : public Behaviour {
  public:
    Ref<Button> button;
    Ref<Image> face;
    Ref<Text> label;
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

  private:
    void Apply() {
        bool ready = Helper::AdsIsLoaded;
        Button* b = button.Get();
        Image* img = face.Get();
        if (!b || !img || (ready == ready_ && known_) || b->isPressed()) return;
        known_ = true;
        ready_ = ready;
        kit::ButtonLook look =
            ready ? kit::PrimaryLook()
                  : kit::ButtonLook{theme::kSwitchOff, theme::kSwitchOffDeep, Color::clear()};
        img->color = look.color;
        img->gradientBottom = look.bottom;
        b->pressedColor = look.pressed;
        b->pressedScale = ready ? theme::kPressedScale : 1.f;
        if (Text* t = label.Get()) {
            t->text = ready ? "OPEN" : "NO VIDEO YET";
            t->style.size = ready ? theme::kTextButton + 4 : theme::kTextBody;
        }
    }
    bool ready_ = false, known_ = false;
};

}  // namespace

void BuildLevelCompleteScreen(Scene& scene, GameObject& gameWinPanel) {
    auto& win = gameWinPanel.AddComponent<GameWin>();
    kit::DimLayer(scene, gameWinPanel);
    Vec2 size = kWinPanel;
    auto& box = kit::DialogPanel(scene, gameWinPanel, "Panel", size, theme::kDialogCentreY);
    kit::Header(scene, box, "LEVEL COMPLETE", size);

    // Three stars under the header, lit for the share of the level's animals collected, and
    // the caption that says so.
    auto& stars = gameWinPanel.AddComponent<StarsLit>();
    auto& starsCaption = Child(scene, box, "StarsCaption");
    AtCentre(starsCaption, {0, -size.y * 0.5f + 234}, {size.x - 80, 34});
    stars.caption =
        &kit::Label(starsCaption, "", {.size = theme::kTextSmall, .color = theme::kInkSoft});
    for (int i = -1; i <= 1; ++i) {
        float d = i == 0 ? 92.f : 72.f;
        Image& star = rewards::IconAt(scene, box, "Star", IconSprite(Icon::Star),
                                      {i * 92.f, -size.y * 0.5f + 170 - (i == 0) * 14.f}, d);
        star.color = theme::kGold;
        stars.stars.emplace_back(&star);
    }

    // The gift meter: a gift badge, its caption and the bar with its percentage.
    auto& gift = kit::Node(scene, box, "ShowGift");
    win._ShowGift = &gift;
    Badge(scene, gift, "GiftBadge", {0, -20}, 150, theme::kGold, theme::kGoldDeep,
          ShopIconSprite(ShopIcon::Gift));
    auto& caption = Child(scene, gift, "Caption");
    AtCentre(caption, {0, 82}, {480, 44});
    kit::Label(caption, "A NEW SKIN EVERY 5 LEVELS",
               {.size = theme::kTextSmall, .color = theme::kInkSoft});
    Vec2 bar{460, 58};
    auto& frame = Child(scene, gift, "FillImageParent");
    AtCentre(frame, {0, 140}, bar);
    Image& frameImg = kit::Shape(frame, theme::kRow, bar.y * 0.5f);
    frameImg.outlineWidth = 3.f;
    frameImg.outlineColor = Color::Hex(0xD5DCEB);
    win._FillImageParent = &frameImg;
    auto& fill = Child(scene, frame, "FillImage");
    AsRect(fill)->Place({0, 0.5f}, {0, 0.5f}, {7, 0}, {bar.x - 14, bar.y - 14});
    Image& fillImg = kit::Shape(fill, theme::kGold, (bar.y - 14) * 0.5f, false, theme::kPrimary);
    fillImg.type = ImageType::Filled;
    fillImg.SetFillAmount(0.f);
    win._FillImage = &fillImg;
    auto& pct = Child(scene, frame, "PercentageText");
    AtCentre(pct, {0, 0}, {200, bar.y - 10});
    win._PercentageText = &kit::Label(
        pct, "0%",
        {.size = theme::kTextBody, .outline = 2.5f, .outlineColor = theme::kInk.withAlpha(0.55f)});

    // The emoji shown instead once every regular skin is open.
    auto& emoji = kit::Node(scene, box, "ShowEmoji");
    win._ShowEmoji = &emoji;
    auto& face = Child(scene, emoji, "Emoji");
    AtCentre(face, {0, 30}, {theme::kEmojiSize, theme::kEmojiSize});
    const auto& faces = EmojiSprites();
    for (EmojiFace f : {EmojiFace::Laughing, EmojiFace::Cool, EmojiFace::Wink})
        win.EmojiList.push_back(faces[static_cast<size_t>(f)]);
    win._Emoji = &kit::Picture(face, win.EmojiList.front());
    emoji.SetActive(false);

    Vec2 buttonSize{380, theme::kButtonH + 8};
    auto& next = kit::PillButton(scene, box, "NextButton", "CONTINUE", buttonSize,
                                 kit::PrimaryLook(), theme::kTextButton);
    AtCentre(next.gameObject(), {0, size.y * 0.5f - 100}, buttonSize);
    kit::Bind(next, win, &GameWin::NextButtonClick);
    win._ContinueButton = &next.gameObject();
}

void BuildGiftScreen(Scene& scene, GameObject& giftPanel) {
    auto& displays = giftPanel.AddComponent<GiftDisplays>();
    auto& gift = giftPanel.AddComponent<GiftPanel>();
    displays.panel = &gift;
    kit::DimLayer(scene, giftPanel);
    Vec2 size = kGiftPanel;
    auto& box = kit::DialogPanel(scene, giftPanel, "Panel", size, kGiftCentreY);

    auto& glow = Child(scene, box, "BgGlow");
    AtCentre(glow, {0, kGiftViewY}, {500, 500});
    kit::Picture(glow, GlowSprite());
    gift.BgGlow = &glow;
    // The header after the glow, so the rays pass behind it.
    gift.HeaderText = &kit::Header(scene, box, "A GIFT FOR YOU", size);

    auto& spawn = Child(scene, box, "SpawnPoint");
    AtCentre(spawn, {0, kGiftViewY}, {10, 10});
    gift.SpawnPoint = &spawn;
    auto& stage = kit::Node(scene, box, "Gifts");
    displays.stage = &stage;

    gift.Partical = &BuildConfetti(scene, box, {0, kGiftViewY});

    // Open for one rewarded video: the badge shows whether one is ready.
    Vec2 watchSize{420, 110};
    auto& watch = kit::PillButton(scene, box, "GiftWatchButton", "", watchSize, kit::PrimaryLook(),
                                  theme::kTextButton);
    AtCentre(watch.gameObject(), {0, size.y * 0.5f - 210}, watchSize);
    auto& watchText = Child(scene, watch.gameObject(), "Text");
    AtCentre(watchText, {34, 0}, {290, 80});
    Text& watchLabel =
        kit::Label(watchText, "OPEN", {.size = theme::kTextButton + 4, .shadow = true});
    rewards::VideoBadge(scene, watch.gameObject(), {-136, 0}, 64);
    auto& watchLook = watch.gameObject().AddComponent<WatchButtonLook>();
    watchLook.button = &watch;
    watchLook.face = watch.gameObject().GetComponent<Image>();
    watchLook.label = &watchLabel;
    // With no video ready the button does nothing, not even click.
    watch.clickSound = [] {
        if (Helper::AdsIsLoaded && SoundManager::I)
            SoundManager::I->PlaySound(SoundsName::ButtonClick);
    };
    kit::Bind(watch, gift, &GiftPanel::WatchVideoButtonClick);
    gift.WatchVedioButton = &watch.gameObject();

    // Declining is a quiet text button under it.
    auto& no = Child(scene, box, "GiftNoThanksButton");
    AtCentre(no, {0, size.y * 0.5f - 90}, {300, 70});
    auto& noHit = kit::Shape(no, Color::white().withAlpha(0.01f), 35.f, true);
    auto& noButton = no.AddComponent<Button>();
    noButton.pressedScale = theme::kPressedScale;
    noButton.targetGraphic = &noHit;
    auto& noText = Child(scene, no, "Text");
    AtCentre(noText, {0, 0}, {280, 56});
    kit::Label(noText, "No, thanks", {.size = theme::kTextBody, .color = theme::kInkSoft});
    // No click of its own: the restart it calls plays one.
    kit::Bind(noButton, gift, &GiftPanel::NothankButtonClick);
    gift.NothanksButton = &no;

    Vec2 contSize{380, theme::kButtonH + 8};
    auto& cont = kit::PillButton(scene, box, "GiftContinueButton", "CONTINUE", contSize,
                                 kit::PrimaryLook(), theme::kTextButton);
    AtCentre(cont.gameObject(), {0, size.y * 0.5f - 210}, contSize);
    kit::Bind(cont, gift, &GiftPanel::ContinueButtonClick);
    gift.ContinueButton = &cont.gameObject();
    cont.gameObject().SetActive(false);
}

}  // namespace wm
