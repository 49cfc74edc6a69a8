/*
 * Puts adverts on the screen for the SDKs and tells them how each full-screen one ended.
 * ShowFullScreen stores the advert with its callbacks, Update runs down the clock of a rewarded
 * video, ReachEnd hands out the reward, and End clears the state and reports the exit. Banners are
 * kept per network, and the strip shows the one put up last. The refresh functions work out the
 * widgets' look from that state, so change the state first and refresh after. BuildAdScreens
 * creates the widgets and fills the references they are reached by.
 */
#include "game/ads/AdScreens.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/sdk/ads/AdServices.h"
#include "engine/ui/Ui.h"
#include "game/ui/Icons.h"
#include "game/ui/Theme.h"
#include "game/ui/UiKit.h"

namespace wm {

namespace {

// Above every screen of the game (its canvas uses the default order 0).
constexpr int kAdCanvasOrder = 100;
// A video whose length is missing or absurd plays this long.
constexpr double kFallbackVideoSeconds = 5.0;
constexpr double kLongestVideoSeconds = 3600.0;

constexpr Vec2 kCardSize{600.f, 780.f};
constexpr float kCardCentreY = 640.f;
constexpr Vec2 kBarSize{600.f, 20.f};
constexpr float kBarY = 1110.f;
constexpr float kTopRowY = theme::kMargin + theme::kCloseButton * 0.5f;

struct NetworkLook {
    const char* name;  // as the card names the network
    Color top, bottom;
};

NetworkLook LookOf(sdk::AdNetwork n) {
    switch (n) {
        case sdk::AdNetwork::AdMob:
            return {"AdMob", Color::Hex(0x4C6EF5), Color::Hex(0x74C0FC)};
        case sdk::AdNetwork::EngineAds:
            return {"Engine Ads", Color::Hex(0x12B886), Color::Hex(0x8CE99A)};
        case sdk::AdNetwork::Fb:
            return {"FB Audience Network", Color::Hex(0x7950F2), Color::Hex(0xDA77F2)};
    }
    return {"Ad network", theme::kSecondary, theme::kSecondaryDeep};
}

// Bad lengths and long ones are treated differently: 0, -1 or NaN gives 5 seconds, while 9000 is
// cut to 3600. The cap also keeps the countdown's cast to int in range.
double VideoLength(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return kFallbackVideoSeconds;
    return std::min(seconds, kLongestVideoSeconds);
}

GameObject& Child(Scene& scene, GameObject& parent, std::string name) {
    return scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
}

// Leaves the object alone when it is gone or already in the wanted state, since RefreshFullScreen
// asks for the same states on every frame of a running video.
void SetActive(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.Get(); g && g->activeSelf() != on) g->SetActive(on);
}

void SetText(const Ref<Text>& t, std::string s) {
    if (Text* p = t.Get()) p->text = std::move(s);
}

}  // namespace

// ---- lifecycle ----

void AdScreens::Awake() {
    // The first instance registers as presenter and lives on; a later one removes itself without
    // registering, so an advert in progress keeps its presenter.
    if (!I) {
        I = this;
        DontDestroyOnLoad(gameObject());
        if (auto& ads = Engine::Current().services().ads) ads->presenter.Set(this);
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void AdScreens::OnDestroy() {
    // Only at the end of the program: an advert still up ends as torn down, not closed.
    End(false, sdk::AdExit::Dismissed);
    if (!Engine::HasCurrent()) return;
    // A copy removed by Awake comes through here too; the comparison stops it from unregistering
    // the live presenter.
    if (auto& ads = Engine::Current().services().ads)
        if (&ads->presenter.Current() == this) ads->presenter.Set(nullptr);
}

void AdScreens::Update() {
    if (!up_ || up_->kind != sdk::AdKind::Rewarded || watched_) return;
    // Video time is real time: slowing the game does not slow the advert.
    secondsLeft_ = std::max(0.0, secondsLeft_ - Time::unscaledDeltaTime());
    if (secondsLeft_ <= 0)
        ReachEnd();
    else
        RefreshFullScreen();
}

// ---- banners ----

void AdScreens::ShowBanner(const sdk::BannerSpec& banner) {
    banners_[banner.network] = banner;
    // Removed first so that a network stands in the order once and moves to the end when shown
    // again: AdMob, Fb, AdMob leaves [Fb, AdMob], and hiding AdMob then brings Fb's banner back.
    std::erase(bannerOrder_, banner.network);
    bannerOrder_.push_back(banner.network);
    RefreshBanner();
}

void AdScreens::HideBanner(sdk::AdNetwork network) {
    banners_.erase(network);
    std::erase(bannerOrder_, network);
    RefreshBanner();
}

std::optional<sdk::BannerSpec> AdScreens::BannerShown() const {
    if (bannerOrder_.empty()) return std::nullopt;
    // at() cannot throw here: ShowBanner and HideBanner change the map and the order together, so
    // both hold the same networks.
    return banners_.at(bannerOrder_.back());
}

void AdScreens::RefreshBanner() {
    auto b = BannerShown();
    SetActive(Banner, b.has_value());
    if (!b) return;
    NetworkLook look = LookOf(b->network);
    SetText(BannerTitle, fmt::format("Test advert  ·  {}", look.name));
    SetText(BannerNote, b->unitId.empty() ? std::string("test banner") : b->unitId);
    if (Image* badge = BannerBadge.Get()) {
        badge->color = look.top;
        badge->gradientBottom = look.bottom;
    }
}

// ---- full-screen adverts ----

bool AdScreens::ShowFullScreen(const sdk::FullScreenAd& ad, sdk::FullScreenCallbacks callbacks) {
    // One advert at a time: a second request is refused, and its callbacks are dropped without
    // being called.
    if (up_) return false;
    up_ = ad;
    callbacks_ = std::move(callbacks);
    watched_ = false;
    videoSeconds_ = ad.kind == sdk::AdKind::Rewarded ? VideoLength(ad.videoSeconds) : 0.0;
    secondsLeft_ = videoSeconds_;

    NetworkLook look = LookOf(ad.network);
    if (Image* card = Card.Get()) {
        card->color = look.top;
        card->gradientBottom = look.bottom;
    }
    SetText(NetworkText, look.name);
    SetText(KindText,
            ad.kind == sdk::AdKind::Rewarded ? "Test rewarded video" : "Test interstitial");
    SetText(UnitText, ad.unitId);
    if (Image* pic = Picture.Get())
        pic->sprite = IconSprite(ad.kind == sdk::AdKind::Rewarded ? Icon::Gift : Icon::Star);
    // Done before the layer is switched on, so the buttons and countdown left by the previous
    // advert are not seen.
    RefreshFullScreen();
    SetActive(FullScreen, true);
    return true;
}

void AdScreens::RefreshFullScreen() {
    bool video = up_ && up_->kind == sdk::AdKind::Rewarded;
    // Skip and close are exact opposites, so the user has one of them at any moment: skip while a
    // video runs, close for an interstitial or a watched video.
    SetActive(SkipButton, video && !watched_);
    SetActive(CloseButton, !video || watched_);
    SetActive(ProgressBar, video);
    if (!video) {
        SetText(CountdownText, "Close the advert to go back to the game");
        return;
    }
    if (watched_) {
        SetText(CountdownText, "Reward earned!");
    } else {
        // Rounded up, so 4.2 s left reads 5 and the last fraction of a second reads 1, not 0.
        int left = static_cast<int>(std::ceil(secondsLeft_));
        SetText(CountdownText, fmt::format("Reward in {} s", left));
    }
    if (GameObject* fill = ProgressFill.Get()) {
        // The fill is placed by its centre, so it is shifted by half the missing width to keep its
        // left edge fixed. With 2 of 5 s left, done is 0.6, w is 360 and the centre is -120, which
        // puts the left edge at -300, the bar's own.
        double done = videoSeconds_ > 0 ? 1.0 - secondsLeft_ / videoSeconds_ : 1.0;
        float w = kBarSize.x * static_cast<float>(std::clamp(done, 0.0, 1.0));
        kit::AtCentre(*fill, {(w - kBarSize.x) * 0.5f, 0}, {w, kBarSize.y});
    }
}

// Both the clock and Watch come here; the watched_ test keeps the reward to one per advert. The
// state and the widgets are settled before the callback, so it finds WatchedToEnd true and no
// seconds left.
void AdScreens::ReachEnd() {
    if (!up_ || watched_) return;
    watched_ = true;
    secondsLeft_ = 0;
    RefreshFullScreen();
    // Called through a copy: the callback may close the advert, and End then empties callbacks_
    // while the function is still running.
    if (auto fn = callbacks_.onWatchedToEnd) fn();  // the reward, while the advert is still up
}

// The one way out for a full-screen advert. Watching a video with 3 s left gives onWatchedToEnd
// first and onClosed second; skipping it gives onClosed alone. With nothing up it returns false
// and calls nothing, so a second close cannot report twice.
bool AdScreens::End(bool watch, sdk::AdExit exit) {
    if (!up_) return false;
    if (watch && up_->kind == sdk::AdKind::Rewarded) ReachEnd();
    // Moved to a local because a ShowFullScreen made from onClosed fills callbacks_ anew. The
    // explicit reset follows since a moved-from std::function is not guaranteed to be empty.
    sdk::FullScreenCallbacks cb = std::move(callbacks_);
    callbacks_ = {};
    up_.reset();
    watched_ = false;
    secondsLeft_ = 0;
    SetActive(FullScreen, false);
    // Gone before the callback runs, so the SDK may put up the next one from it.
    if (cb.onClosed) cb.onClosed(exit);
    return true;
}

bool AdScreens::Watch() { return End(true, sdk::AdExit::Closed); }
bool AdScreens::Skip() { return End(false, sdk::AdExit::Closed); }
bool AdScreens::Close() { return End(false, sdk::AdExit::Closed); }

// ---- the scene content ----

namespace {

void BuildBannerStrip(Scene& scene, GameObject& canvas, AdScreens& screens) {
    auto& strip = Child(scene, canvas, "AdBanner");
    kit::AtCanvas(strip, {theme::kCanvasW * 0.5f, theme::kBannerH * 0.5f},
                  {theme::kCanvasW, theme::kBannerH});
    // A banner takes the taps that land on it.
    Image& bg = kit::Shape(strip, Color::white(), 0.f, true, Color::Hex(0xF1F3F9));
    bg.outlineWidth = 2.f;
    bg.outlineColor = Color::Hex(0xD0D5E2);
    screens.Banner = &strip;

    float h = theme::kBannerH;
    auto& badge = Child(scene, strip, "Badge");
    kit::AtCentre(badge, {-theme::kCanvasW * 0.5f + 20 + (h - 28) * 0.5f, 0}, {h - 28, h - 28});
    screens.BannerBadge = &kit::Shape(badge, theme::kSecondary, 18.f);
    auto& badgeText = Child(scene, badge, "Text");
    kit::Fill(badgeText);
    kit::Label(badgeText, "Ad", {.size = theme::kTextBody, .shadow = true});

    float textX = -theme::kCanvasW * 0.5f + h + 14;
    // The 210 keeps the text off the button: at 720 x 112 the text runs from -234 to 150, and the
    // button, 160 wide around 256, begins at 176.
    float textW = theme::kCanvasW - h - 14 - 210;
    auto& title = Child(scene, strip, "Title");
    kit::AtCentre(title, {textX + textW * 0.5f, -18}, {textW, 40});
    screens.BannerTitle = &kit::Label(
        title, "", {.size = theme::kTextBody, .color = theme::kInk, .align = TextAlign::Left});
    auto& note = Child(scene, strip, "Note");
    kit::AtCentre(note, {textX + textW * 0.5f, 22}, {textW, 30});
    screens.BannerNote = &kit::Label(note, "",
                                     {.size = theme::kTextSmall,
                                      .bold = false,
                                      .color = theme::kInkSoft,
                                      .align = TextAlign::Left});

    auto& cta = Child(scene, strip, "Open");
    kit::AtCentre(cta, {theme::kCanvasW * 0.5f - 24 - 80, 0}, {160, 60});
    kit::Shape(cta, theme::kPrimary, 30.f, false, theme::kPrimaryDeep);
    auto& ctaText = Child(scene, cta, "Text");
    kit::Fill(ctaText);
    kit::Label(ctaText, "OPEN", {.size = theme::kTextSmall + 4, .shadow = true});
    strip.SetActive(false);
}

// The backdrop hangs on the canvas itself and the content on a safe-area layer inside it, so the
// backdrop is not held back by a notch while the texts and buttons are.
void BuildFullScreen(Scene& scene, GameObject& canvas, AdScreens& screens) {
    // Opaque and hit-taking: nothing of the game shows or reacts while an advert is up.
    auto& full = kit::Node(scene, canvas, "AdFullScreen");
    kit::Shape(full, Color::Hex(0x1B2440), 0.f, true, Color::Hex(0x2B2D42));
    screens.FullScreen = &full;
    // Its content clear of a notch and the home bar; the card keeps to the middle of a tall
    // screen, the countdown to the bottom.
    auto& layer = kit::Node(scene, full, "Safe");
    layer.AddComponent<SafeArea>();

    auto& chip = Child(scene, layer, "TestChip");
    kit::AtCanvas(chip, {theme::kMargin + 110, kTopRowY}, {220, 60});
    kit::Shape(chip, theme::kGold, 30.f, false, theme::kGoldDeep);
    auto& chipText = Child(scene, chip, "Text");
    kit::Fill(chipText);
    kit::Label(chipText, "TEST ADVERT", {.size = theme::kTextSmall, .color = theme::kInk});

    auto& card = Child(scene, layer, "Card");
    kit::AtMiddle(card, {theme::kCanvasW * 0.5f, kCardCentreY}, kCardSize);
    screens.Card = &kit::Shape(card, theme::kSecondary, theme::kPanelRadius, false);
    kit::DropShadow(*screens.Card, 14.f, 36.f);

    auto& network = Child(scene, card, "Network");
    kit::AtCentre(network, {0, -kCardSize.y * 0.5f + 90}, {kCardSize.x - 60, 80});
    screens.NetworkText = &kit::Label(network, "", {.size = theme::kTextTitle, .shadow = true});
    auto& kind = Child(scene, card, "Kind");
    kit::AtCentre(kind, {0, -kCardSize.y * 0.5f + 160}, {kCardSize.x - 60, 50});
    screens.KindText = &kit::Label(kind, "", {.size = theme::kTextBody + 4, .bold = false});

    auto& disc = Child(scene, card, "Picture");
    kit::AtCentre(disc, {0, -20}, {240, 240});
    kit::DropShadow(kit::Shape(disc, Color::white().withAlpha(0.28f), 120.f), 8.f, 24.f);
    auto& pic = Child(scene, disc, "Icon");
    kit::AtCentre(pic, {0, 0}, {150, 150});
    screens.Picture = &kit::Picture(pic, IconSprite(Icon::Star));

    auto& body = Child(scene, card, "Body");
    kit::AtCentre(body, {0, 160}, {kCardSize.x - 80, 44});
    kit::Label(body, "A test advert: nothing to install.",
               {.size = theme::kTextBody, .bold = false});
    auto& unit = Child(scene, card, "Unit");
    kit::AtCentre(unit, {0, 210}, {kCardSize.x - 80, 34});
    screens.UnitText = &kit::Label(
        unit, "",
        {.size = theme::kTextSmall, .bold = false, .color = Color::white().withAlpha(0.8f)});

    // Drawn only: no handler is bound to it, so it does not end the advert.
    auto& cta = Child(scene, card, "Install");
    kit::AtCentre(cta, {0, kCardSize.y * 0.5f - 90}, {360, theme::kButtonH});
    kit::DropShadow(kit::Shape(cta, Color::white(), theme::kButtonH * 0.5f), 6.f, 16.f);
    auto& ctaText = Child(scene, cta, "Text");
    kit::Fill(ctaText);
    kit::Label(ctaText, "INSTALL", {.size = theme::kTextButton, .color = theme::kInk});

    auto& countdown = Child(scene, layer, "Countdown");
    kit::AtBottom(countdown, {theme::kCanvasW * 0.5f, kBarY - 50}, {kBarSize.x, 50});
    screens.CountdownText = &kit::Label(countdown, "", {.size = theme::kTextBody});

    auto& bar = Child(scene, layer, "Progress");
    kit::AtBottom(bar, {theme::kCanvasW * 0.5f, kBarY}, kBarSize);
    kit::Shape(bar, Color::white().withAlpha(0.25f), kBarSize.y * 0.5f);
    screens.ProgressBar = &bar;
    auto& fill = Child(scene, bar, "Fill");
    // Empty at the bar's left end, the same place RefreshFullScreen computes for no progress: (0 -
    // 600) / 2 = -300.
    kit::AtCentre(fill, {-kBarSize.x * 0.5f, 0}, {0, kBarSize.y});
    kit::Shape(fill, theme::kGold, kBarSize.y * 0.5f, false, theme::kGoldDeep);
    screens.ProgressFill = &fill;

    Vec2 closeAt{theme::kCanvasW - theme::kMargin - theme::kCloseButton * 0.5f, kTopRowY};
    auto& close = kit::RoundButton(scene, layer, "AdCloseButton", IconSprite(Icon::Close),
                                   theme::kCloseButton, kit::DangerLook(), 0.56f);
    kit::AtCanvas(close.gameObject(), closeAt, {theme::kCloseButton, theme::kCloseButton});
    kit::Bind(close, screens, &AdScreens::CloseButtonClick);
    screens.CloseButton = &close.gameObject();

    // Takes the same corner as the close button, which works because RefreshFullScreen shows just
    // one of the two.
    Vec2 skipSize{170, 72};
    auto& skip = kit::PillButton(scene, layer, "AdSkipButton", "SKIP", skipSize,
                                 kit::SecondaryLook(), theme::kTextBody);
    kit::AtCanvas(skip.gameObject(),
                  {theme::kCanvasW - theme::kMargin - skipSize.x * 0.5f, kTopRowY}, skipSize);
    kit::Bind(skip, screens, &AdScreens::SkipButtonClick);
    screens.SkipButton = &skip.gameObject();

    full.SetActive(false);
}

}  // namespace

// The component sits on the canvas's root, so its DontDestroyOnLoad carries all the widgets along.
// The references are filled after the component is added; until then the helpers find them empty
// and skip them.
void BuildAdScreens(Scene& scene) {
    auto& root = scene.CreateGameObject<RectTransform>("AdScreens");
    root.AddComponent<Canvas>().sortingOrder = kAdCanvasOrder;
    auto& screens = root.AddComponent<AdScreens>();
    // Banner first (at the top of the safe area), full-screen layer above it.
    auto& top = kit::Node(scene, root, "Safe");
    top.AddComponent<SafeArea>();
    BuildBannerStrip(scene, top, screens);
    BuildFullScreen(scene, root, screens);
}

}  // namespace wm
