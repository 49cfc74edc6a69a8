/*
 * Shows a modal star-rating card and tells its caller once when the card is gone.
 * PresentReviewCard either runs the callback at once, when there is no scene or a card is already
 * up, or has BuildReviewCard make the canvas, panel, stars and buttons. The Shown slot, filled in
 * Awake, is what turns a second card away. Star presses go through SetRating and both buttons end
 * in Close; OnDestroy covers a card that goes any other way. The rating is logged on Submit and
 * not passed to the caller.
 */
#include "game/services/ReviewCard.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"
#include "game/ui/Icons.h"
#include "game/ui/Theme.h"
#include "game/ui/UiKit.h"

namespace wm {

namespace {
// Above the screens, below the test adverts.
constexpr int kReviewCanvasOrder = 90;
constexpr Vec2 kPanelSize{600, 520};
constexpr float kStarSide = 88.f;
constexpr float kStarGap = 12.f;
constexpr Color kStarOff = Color::Hex(0xD5DAE5);
}  // namespace

void ReviewCard::Awake() { Shown = this; }

void ReviewCard::SetRating(int n) {
    rating = std::clamp(n, 0, kStars);
    // Repaints the whole row, so a lower rating also dims stars lit before: a rating of 3 lights
    // indexes 0 to 2 and greys 3 and 4.
    for (size_t i = 0; i < stars.size(); ++i)
        if (Image* img = stars[i].Get())
            img->color = static_cast<int>(i) < rating ? theme::kGold : kStarOff;
}

void ReviewCard::NotNowButtonClick() { Close(); }

void ReviewCard::SubmitButtonClick() {
    if (rating > 0) Debug::Logf("Review card: {} star(s) given", rating);
    Close();
}

void ReviewCard::Close() {
    // The member is emptied before the call, so a callback that leads back here, or the OnDestroy
    // that follows the Destroy below, finds nothing left to run.
    if (auto done = std::exchange(dismissed, nullptr)) done();
    // The card is the top object of its own canvas.
    Transform* root = &transform();
    while (root->parent()) root = root->parent();
    // Destroying the card's own object alone would leave the canvas and its dim layer over the
    // screens.
    Destroy(&root->gameObject());
}

void ReviewCard::OnDestroy() {
    if (auto done = std::exchange(dismissed, nullptr)) done();
}

ReviewCard& BuildReviewCard(Scene& scene, std::function<void()> dismissed) {
    auto& root = scene.CreateGameObject<RectTransform>("ReviewCardCanvas");
    root.AddComponent<Canvas>().sortingOrder = kReviewCanvasOrder;
    kit::DimLayer(scene, root);

    auto& panel = kit::DialogPanel(scene, root, "ReviewCard", kPanelSize, theme::kCanvasH * 0.5f);
    auto& card = panel.AddComponent<ReviewCard>();
    card.dismissed = std::move(dismissed);

    kit::Header(scene, panel, "Enjoying Wobblemoor?", kPanelSize, 80.f);
    auto& ask = scene.CreateGameObject<RectTransform>("Ask", &panel.transform());
    kit::AtCentre(ask, {0, -90}, {kPanelSize.x - 80.f, 50.f});
    kit::Label(ask, "Tap a star to rate us",
               {.size = theme::kTextBody, .bold = false, .color = theme::kInkSoft});

    // Five stars in a row, centred; each picks its own rating.
    const Sprite star = IconSprite(Icon::Star);
    // Five sides of 88 and four gaps of 12 make 488, which fits the 600 wide panel. The first
    // centre is -244 + 44 = -200 and each next one is 100 further, ending at 200.
    const float rowWidth = ReviewCard::kStars * kStarSide + (ReviewCard::kStars - 1) * kStarGap;
    for (int i = 0; i < ReviewCard::kStars; ++i) {
        auto& go = scene.CreateGameObject<RectTransform>("ReviewStar" + std::to_string(i + 1),
                                                         &panel.transform());
        kit::AtCentre(go, {-rowWidth * 0.5f + kStarSide * 0.5f + i * (kStarSide + kStarGap), 10},
                      {kStarSide, kStarSide});
        Image& img = go.AddComponent<Image>();
        img.sprite = star;
        img.preserveAspect = true;
        img.color = kStarOff;
        auto& button = go.AddComponent<Button>();
        button.pressedScale = theme::kPressedScale;
        // The press handler holds a Ref, not the card itself, so a press that comes after the card
        // is gone does nothing.
        Ref<ReviewCard> ref(&card);
        kit::Bind(button, [ref, stars = i + 1] {
            if (ReviewCard* c = ref.Get()) c->SetRating(stars);
        });
        // The push order is the star's index, which SetRating compares with the rating.
        card.stars.push_back(&img);
    }

    const Vec2 buttonSize{240, 96};
    auto& notNow = kit::PillButton(scene, panel, "ReviewNotNowButton", "Not now", buttonSize,
                                   kit::SecondaryLook(), theme::kTextBody);
    // Centres at -135 and 135 with a width of 240 leave 30 units between the two buttons.
    kit::AtCentre(notNow.gameObject(), {-135, 170}, buttonSize);
    kit::Bind(notNow, card, &ReviewCard::NotNowButtonClick);
    auto& submit = kit::PillButton(scene, panel, "ReviewSubmitButton", "Submit", buttonSize,
                                   kit::PrimaryLook(), theme::kTextBody);
    kit::AtCentre(submit.gameObject(), {135, 170}, buttonSize);
    kit::Bind(submit, card, &ReviewCard::SubmitButtonClick);
    return card;
}

void PresentReviewCard(std::function<void()> dismissed) {
    if (!Engine::HasCurrent() || !Engine::Current().hasActiveScene()) {
        if (dismissed) dismissed();  // nowhere to show it: the flow is simply over
        return;
    }
    if (ReviewCard::Shown) {
        // One card at a time: a second launch while one is up ends at once.
        if (dismissed) dismissed();
        return;
    }
    ConstructionScope scope;
    // The callback is moved only here, past both early exits, so it is either run above or owned
    // by the card.
    BuildReviewCard(Engine::Current().activeScene(), std::move(dismissed));
}

}  // namespace wm
