// Stand-ins for the level-complete, gift and shop screens until the rewards and shop
// screens land: a dialog with a title and one button that reloads the scene, so the flow
// runs from end to end.
#include "engine/core/Engine.h"
#include "game/content/SceneParts.h"
#include "game/content/UiKit.h"
#include "game/core/GameManager.h"
#include "game/screens/Icons.h"
#include "game/screens/Theme.h"

namespace wm {

namespace {
// Shared body of the three builders below: they differ in texts, button name and icon, while the
// layout and the button's action are fixed here.
void StandIn(Scene& scene, GameObject& screen, const char* title, const char* note,
             const char* buttonName, const char* buttonText, Icon icon) {
    kit::DimLayer(scene, screen);
    Vec2 size = theme::kPlaceholderPanel;
    auto& box = kit::DialogPanel(scene, screen, "Panel", size, theme::kDialogCentreY);
    kit::Header(scene, box, title, size);

    auto& badge = scene.CreateGameObject<RectTransform>("Badge", &box.transform());
    kit::AtCentre(badge, {0, -20}, {170, 170});
    // 85 is half of the badge's 170 side, the corner radius at which a square becomes a circle.
    kit::Shape(badge, theme::kSecondary, 85.f, false, theme::kSecondaryDeep);
    auto& pic = scene.CreateGameObject<RectTransform>("Picture", &badge.transform());
    kit::AtCentre(pic, {0, 0}, {104, 104});
    kit::Picture(pic, IconSprite(icon));

    auto& text = scene.CreateGameObject<RectTransform>("Note", &box.transform());
    // The width follows the panel, leaving 40 units free on each side.
    kit::AtCentre(text, {0, 105}, {size.x - 80, 44});
    kit::Label(text, note, {.size = theme::kTextBody, .bold = false, .color = theme::kInkSoft});

    Vec2 buttonSize{380, theme::kButtonH + 8};
    auto& b = kit::PillButton(scene, box, buttonName, buttonText, buttonSize, kit::PrimaryLook(),
                              theme::kTextButton);
    // The centre sits 95 units in from the panel's edge whatever its height: a height of 600 would
    // give 300 - 95 = 205.
    kit::AtCentre(b.gameObject(), {0, size.y * 0.5f - 95}, buttonSize);
    // The manager is looked up at the press, not captured here, so the button acts on whichever
    // instance is current then; one must exist.
    kit::Bind(b, [] { GameManager::I->Restart(); });
}
}  // namespace

void BuildLevelCompleteScreen(Scene& scene, GameObject& gameWinPanel) {
    StandIn(scene, gameWinPanel, "LEVEL COMPLETE", "Great shot!", "ContinueButton", "CONTINUE",
            Icon::Star);
}

void BuildGiftScreen(Scene& scene, GameObject& giftPanel) {
    StandIn(scene, giftPanel, "NEW GIFT", "A new skin is waiting for you.", "GiftContinueButton",
            "CONTINUE", Icon::Gift);
}

// BACK reloads the scene as the other two buttons do, rather than just hiding the shop panel.
void BuildShopScreen(Scene& scene, GameObject& shopPanel) {
    StandIn(scene, shopPanel, "SHOP", "New skins are on their way.", "BackButton", "BACK",
            Icon::Cart);
}

}  // namespace wm
