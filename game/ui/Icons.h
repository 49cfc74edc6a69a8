// The interface's icons (gear, cart, speaker, note, vibration, close, restart, back, coin),
// drawn by code as shapes. All but the coin are white, to sit on coloured buttons.
#pragma once

#include <string_view>

#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"

namespace wm {

enum class Icon {
    Gear,
    Cart,
    Speaker,
    MusicNote,
    Vibration,
    Close,
    Restart,
    Back,
    Coin,
    Gift,
    Star
};
std::string_view Name(Icon icon);

// The icon in a square picture of `pixels` per side, in `ink` (the coin keeps its gold). Sizes
// below 16 are raised to 16.
ImageRGBA DrawIcon(Icon icon, int pixels, Color ink = Color::white());

// The white icon as a sprite, drawn on first use and shared for the life of the process
// (main thread).
Sprite IconSprite(Icon icon);

}  // namespace wm
