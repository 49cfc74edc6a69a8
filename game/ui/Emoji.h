// The game-over screen's emoji: round yellow faces drawn by code, one per expression.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"

namespace wm {

enum class EmojiFace { Sad, Crying, Shocked, Laughing, Cool, Wink };
inline constexpr std::array<EmojiFace, 6> kEmojiFaces{EmojiFace::Sad,     EmojiFace::Crying,
                                                      EmojiFace::Shocked, EmojiFace::Laughing,
                                                      EmojiFace::Cool,    EmojiFace::Wink};
std::string_view Name(EmojiFace face);

// A face filling a square picture of `pixels` per side (transparent around the face). Sizes
// below 16 are raised to 16.
ImageRGBA DrawEmoji(EmojiFace face, int pixels);

// Every face as a sprite, in kEmojiFaces order; drawn on first use and shared for the life of
// the process (main thread).
const std::vector<Sprite>& EmojiSprites();

}  // namespace wm
