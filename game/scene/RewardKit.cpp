/*
 * Finds skin templates by range and index, and builds the small interface pieces that present
 * them. A template taken from a SkinList range can go to SkinName for its label and to SkinPicture
 * for its 3D view. The builders parent a new object, centre it, and return its component so
 * callers can adjust it further. A missing manager or template leads to an empty list, a fallback
 * name or a logged error, and building carries on.
 */
#include "game/scene/RewardKit.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/core/SoundManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/Skins.h"
#include "game/models/Animals.h"
#include "game/models/Balls.h"
#include "game/shop/ShopItemType.h"
#include "game/shop/SkinPreview.h"
#include "game/ui/Icons.h"
#include "game/ui/Theme.h"
#include "game/ui/UiKit.h"

namespace wm::rewards {

const std::vector<Ref<GameObject>>& SkinList(const GameManager* gm, Shop_Item_Type type) {
    // Static, so the returned reference outlives the call when there is no manager or no case
    // matches.
    static const std::vector<Ref<GameObject>> none;
    if (!gm) return none;
    switch (type) {
        case Shop_Item_Type::Reguler_Ball:
            return gm->RegularBallPrefabs;
        case Shop_Item_Type::Primimum_Ball:
            return gm->PremiumBallPrefabs;
        case Shop_Item_Type::Reguler_Animal:
            return gm->RegularAnimalsList;
        case Shop_Item_Type::Priminum_Animal:
            return gm->PreminumAnimalsList;
    }
    return none;
}

GameManager* FindGameManager() {
    if (GameManager* gm = GameManager::I.Get()) return gm;
    GameManager* gm = FindObjectOfType<GameManager>();
    // The null result is still returned; SkinList turns it into an empty range.
    if (!gm) Debug::LogError("reward screens: no game flow controller; no skins to show");
    return gm;
}

std::string SkinName(Shop_Item_Type type, int index, const GameObject* tmpl) {
    // An Animal component decides the name before the type does, so `index` matters only for
    // balls. An animal type without that component falls to the default: the object's name, or an
    // empty string for a null template.
    if (tmpl)
        if (auto* animal = tmpl->GetComponent<Animal>())
            return models::AnimalName(static_cast<int>(animal->AnimalEnum));
    switch (type) {
        case Shop_Item_Type::Reguler_Ball:
            return models::RegularBallName(index);
        case Shop_Item_Type::Primimum_Ball:
            return models::PremiumBallName(index);
        default:
            return tmpl ? tmpl->name() : std::string{};
    }
}

SkinPreview& SkinPicture(Scene& scene, GameObject& parent, std::string name, Vec2 offset, Vec2 size,
                         const GameObject* tmpl, float spin) {
    GameObject& go = scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
    kit::AtCentre(go, offset, size);
    auto& image = go.AddComponent<SceneViewImage>();
    auto& preview = go.AddComponent<SkinPreview>();
    preview.image = &image;
    preview.spinDegreesPerSecond = spin;
    // A still picture gets a fixed yaw of 212 degrees; a turning one keeps the component's own
    // starting yaw.
    if (spin == 0) preview.yaw = 180.f + 32.f;
    // A null template still yields a valid, empty picture. The log reads the object's name because
    // `name` was moved from above.
    if (tmpl)
        preview.CaptureWhenShown(*tmpl);
    else
        Debug::LogErrorf("reward screens: '{}' has no skin template to show", go.name());
    return preview;
}

Image& IconAt(Scene& scene, GameObject& parent, std::string name, const Sprite& icon, Vec2 offset,
              float size) {
    GameObject& go = scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
    kit::AtCentre(go, offset, {size, size});
    return kit::Picture(go, icon);
}

VedioAdsImage& VideoBadge(Scene& scene, GameObject& parent, Vec2 offset, float diameter) {
    GameObject& go = scene.CreateGameObject<RectTransform>("VideoBadge", &parent.transform());
    kit::AtCentre(go, offset, {diameter, diameter});
    auto& badge = go.AddComponent<VedioAdsImage>();
    badge.VedioImage =
        &IconAt(scene, go, "VedioImage", ShopIconSprite(ShopIcon::Video), {0, 0}, diameter)
             .gameObject();
    // No video yet: the same camera, faded and struck through (not the restart arrow, which
    // would promise something to press).
    GameObject& none = scene.CreateGameObject<RectTransform>("ReloadImage", &go.transform());
    kit::AtCentre(none, {0, 0}, {diameter, diameter});
    IconAt(scene, none, "Video", ShopIconSprite(ShopIcon::Video), {0, 0}, diameter).color =
        Color::white().withAlpha(0.55f);
    GameObject& slash = scene.CreateGameObject<RectTransform>("Slash", &none.transform());
    kit::AtCentre(slash, {0, 0}, {diameter * 0.13f, diameter * 1.05f});
    slash.transform().SetLocalRotation(Quat::Euler({0, 0, 45.f}));
    // The radius is half the bar's width, which rounds its ends: a diameter of 64 gives a bar
    // about 8.3 wide with radius 4.2.
    Image& bar = kit::Shape(slash, Color::white(), diameter * 0.065f);
    // The 1.5 floor keeps the outline visible on badges under 50 units across.
    bar.outlineWidth = std::max(1.5f, diameter * 0.03f);
    bar.outlineColor = theme::kInk.withAlpha(0.45f);
    badge.ReloadImage = &none;
    return badge;
}

void ClickSound(Button& b) {
    b.clickSound = [] {
        // The manager is looked up at each click, so the button may be built before it exists.
        if (SoundManager::I) SoundManager::I->PlaySound(SoundsName::ButtonClick);
    };
}

}  // namespace wm::rewards
