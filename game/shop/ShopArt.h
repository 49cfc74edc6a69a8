// The pictures of the reward and shop screens, drawn by code: the cell marks (lock, in-use
// tick, video badge, reload), the arrows, the random-unlock die, the tab icons, the gift's
// glow and the showcase pedestal. Each is drawn on first use and shared for the life of the
// process (main thread).
#pragma once

#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"

namespace wm {

enum class ShopIcon { Lock, Tick, Video, ArrowLeft, ArrowRight, Dice, Ball, Paw, Gift };

// A white icon on a transparent square of `pixels` per side (at least 16).
ImageRGBA DrawShopIcon(ShopIcon icon, int pixels);
Sprite ShopIconSprite(ShopIcon icon);

// Golden rays around a soft light, for the back of a gift.
Sprite GlowSprite();
// A round stage seen from the front and a little above: top face, side and rim.
Sprite PedestalSprite();
// A plain white disc (page dots).
Sprite DotSprite();

}  // namespace wm
