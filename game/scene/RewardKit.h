// Pieces shared by the level-complete, gift and shop screens' content: a skin's 3D display
// object made from its template, the skin's display name, the video-ready badge, and small
// builders in the theme's look. Every object made here belongs to the scene.
#pragma once

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "game/core/SkinRange.h"
#include "game/shop/ShopArt.h"

namespace wm {

class GameManager;
class SkinPreview;
class VedioAdsImage;

namespace rewards {

// The skin templates of one range in the game flow controller (empty without one).
const std::vector<Ref<GameObject>>& SkinList(const GameManager* gm, Shop_Item_Type type);
// The game flow controller of the scene, found even before it claimed its slot.
GameManager* FindGameManager();

// "Tangerine", "Polar Bear": the display name of skin `index` of a range.
std::string SkinName(Shop_Item_Type type, int index, const GameObject* tmpl);

// An interface object of `size` centred `offset` (y down) from its parent's centre, showing
// `tmpl` as a 3D picture turning at `spin` degrees per second of game time (0: still, in a
// three-quarter pose).
SkinPreview& SkinPicture(Scene& scene, GameObject& parent, std::string name, Vec2 offset, Vec2 size,
                         const GameObject* tmpl, float spin);

// The video-ready badge: a video icon while a rewarded video is ready, the reload arrow
// while none is. `diameter` in interface units.
VedioAdsImage& VideoBadge(Scene& scene, GameObject& parent, Vec2 offset, float diameter);

// A white icon of `size` centred `offset` from the parent's centre; lets presses through.
Image& IconAt(Scene& scene, GameObject& parent, std::string name, const Sprite& icon, Vec2 offset,
              float size);

// Makes the button play the click sound (for handlers that do not play one themselves).
void ClickSound(Button& b);

}  // namespace rewards
}  // namespace wm
